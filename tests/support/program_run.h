// Runs one of the real programs as a separate process, without a shell, with
// extra environment variables, and collects what it printed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korva::test {

struct ProgramResult {
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// Standard output goes to `outputFile`, standard error beside it (".err").
ProgramResult RunProcess(const std::filesystem::path& program,
                         const std::map<std::string, std::string>& env,
                         const std::filesystem::path& outputFile);

// The built programs and demo.
std::filesystem::path BuildDir();

} // namespace korva::test
