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

enum class Environment { Inherited, Empty };

// Standard output goes to `outputFile`, standard error beside it (".err").
// The program gets the test's own environment with `env` over it, or only
// `env`.
ProgramResult RunProcess(const std::filesystem::path& program,
                         const std::map<std::string, std::string>& env,
                         const std::filesystem::path& outputFile,
                         Environment base = Environment::Inherited);

// The built programs and demo.
std::filesystem::path BuildDir();

} // namespace korva::test
