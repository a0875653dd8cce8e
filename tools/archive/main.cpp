// korva-archive FOLDER -o BASE [--pack EXT]...
//   writes BASE.DAT, BASE.LST and BASE.TAG, the three-file archive of the
//   folder's files;
// korva-archive FOLDER --append PROGRAM -o OUTPUT [--pack EXT]...
//   writes OUTPUT: PROGRAM with the archive appended.
// Script sources (NAME.kas) go in assembled and packed as NAME.SO4; files
// with an extension given by --pack go in packed, the others as they are.
#include "fixtures/archive_writer.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korva::fixtures::WriteFileAtomically;

int Usage() {
    std::cerr << "usage: korva-archive FOLDER -o BASE [--pack EXT]...\n"
                 "       korva-archive FOLDER --append PROGRAM -o OUTPUT [--pack EXT]...\n";
    return 1;
}

bool Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    if (WriteFileAtomically(path, bytes))
        return true;
    std::cerr << path.string() << ": cannot write the file\n";
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder, output, program;
    korva::fixtures::FolderOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg == "--append" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--pack" && i + 1 < argc)
            options.packExtensions.push_back(argv[++i]);
        else if (folder.empty() && !arg.empty() && arg[0] != '-')
            folder = arg;
        else
            return Usage();
    }
    if (folder.empty() || output.empty())
        return Usage();

    try {
        const auto members = korva::fixtures::MembersFromFolder(folder, options);
        if (!program.empty()) {
            std::ifstream in(program, std::ios::binary);
            if (!in) {
                std::cerr << program << ": cannot read the file\n";
                return 1;
            }
            const std::vector<std::uint8_t> image(std::istreambuf_iterator<char>(in), {});
            return Write(output, korva::fixtures::AppendArchive(image, members)) ? 0 : 1;
        }
        const auto files = korva::fixtures::BuildArchive(members);
        bool ok = Write(output + ".DAT", files.data) && Write(output + ".LST", files.list) &&
                  Write(output + ".TAG", files.tag);
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
