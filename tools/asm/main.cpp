// korva-asm SOURCE -o OUTPUT [--raw]: assembles a script source into a packed
// (or, with --raw, a plain) script text.
#include "asm/assembler.h"
#include "asm/pack_script.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::cerr << "usage: korva-asm SOURCE -o OUTPUT [--raw]\n";
    return 1;
}

// Written beside the target and renamed into place, so a failed run never
// leaves a half-written script for the build to pick up.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string source, output;
    bool raw = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--raw")
            raw = true;
        else if (source.empty() && !arg.empty() && arg[0] != '-')
            source = arg;
        else
            return Usage();
    }
    if (source.empty() || output.empty())
        return Usage();

    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot read the file\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const korva::AsmResult result = korva::Assemble(text);
    if (!result.ok) {
        // "line N: message" becomes "SOURCE:N: message".
        const std::string prefix = "line " + std::to_string(result.errorLine) + ": ";
        std::cerr << source << ':' << result.errorLine << ": " << result.error.substr(prefix.size())
                  << '\n';
        return 1;
    }
    const std::vector<std::uint8_t> bytes = raw ? result.text : korva::PackScript(result.text);
    if (!WriteFileAtomically(output, bytes)) {
        std::cerr << output << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
