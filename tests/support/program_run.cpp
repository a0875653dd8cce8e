/*
 * Starts a program with posix_spawn, its output and errors redirected to two files, waits for it
 * to end and reads both files back. Going through files rather than pipes means the child cannot
 * block on a full pipe while the parent waits.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace korva::test {

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ProgramResult RunProcess(const std::filesystem::path& program,
                         const std::map<std::string, std::string>& env,
                         const std::filesystem::path& outputFile, Environment base) {
    ProgramResult result;
    std::vector<std::string> vars;
    // With an empty base the loop never runs. Inherited names that env also sets are skipped, so
    // each override appears once.
    for (char** v = environ; base == Environment::Inherited && *v; ++v) {
        std::string entry = *v;
        if (!env.count(entry.substr(0, entry.find('='))))
            vars.push_back(entry);
    }
    for (const auto& [k, v] : env)
        vars.push_back(k + "=" + v);
    // These pointers refer into the strings of vars, which must not grow from here on.
    std::vector<char*> envp;
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::filesystem::path errorFile = outputFile;
    errorFile += ".err";
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns exit code -1 and empty texts.
    if (rc != 0)
        return result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal also gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadWhole(outputFile);
    result.errors = ReadWhole(errorFile);
    return result;
}

std::filesystem::path BuildDir() {
    return KORVA_BUILD_DIR;
}

} // namespace korva::test
