// korva-fuzz-replay TARGET PATH...: feeds each file (each file of a folder)
// through the target once, as a fuzz run would; for builds without libFuzzer
// and for the seed check of the test suite.
#include "entries.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Feed(void (*feed)(korva::fuzz::Input), const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << file.string() << ": cannot read the file\n";
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    feed(bytes);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: korva-fuzz-replay TARGET PATH...\n";
        return 2;
    }
    void (*feed)(korva::fuzz::Input) = nullptr;
    for (const korva::fuzz::FuzzTarget& t : korva::fuzz::FuzzTargets())
        if (t.name == argv[1])
            feed = t.feed;
    if (!feed) {
        std::cerr << "korva-fuzz-replay: no target " << argv[1] << "\n";
        return 2;
    }
    int fed = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i])) {
            for (const fs::directory_entry& entry : fs::directory_iterator(argv[i]))
                files.push_back(entry.path());
        } else {
            files.push_back(argv[i]);
        }
        for (const fs::path& file : files) {
            if (!Feed(feed, file))
                return 1;
            ++fed;
        }
    }
    std::cout << argv[1] << ": " << fed << " inputs\n";
    return 0;
}
