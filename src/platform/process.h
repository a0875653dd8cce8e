// Processes started from Windows command lines: the command line is split into
// an argument vector, the program is found through the file namespace and the
// child is spawned directly, never through a shell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korva {

class FileNamespace;

// What a command line resolves to on the host.
struct SpawnPlan {
    std::filesystem::path program;   // host path of the program file
    std::vector<std::string> argv;   // UTF-8; argv[0] is the program's host path
    std::filesystem::path directory; // host working directory
};

// Resolves a Windows command line (Shift-JIS). Argument 0 with a folder part is
// a Windows path; a bare name is looked up in the working directory and then
// in the host's PATH. A name without an extension that is not found is tried
// again with ".EXE", as the system does. The working directory is a Windows
// path; empty means the namespace's current directory. None when the program
// or the directory cannot be found.
std::optional<SpawnPlan> PlanWindowsCommandLine(const FileNamespace& files,
                                                const std::string& commandLine,
                                                const std::string& workDir);

// Spawns the plan; the child's id, or none when it could not be started.
// Children that have ended are reaped by the next call of either spawn
// function or of ReapEndedChildren.
std::optional<pid_t> SpawnProcess(const SpawnPlan& plan);

// PlanWindowsCommandLine then SpawnProcess; whether the child was started.
bool SpawnWindowsCommandLine(const FileNamespace& files, const std::string& commandLine,
                             const std::string& workDir);

// Starts a program found in the host's PATH with these arguments (UTF-8),
// directly, never through a shell; whether it was started.
bool SpawnHostProgram(const std::string& name, const std::vector<std::string>& args);

// What the desktop's opener is given for a document: the host path of a
// Windows path inside the mapped drives (the verb "explore" or "find" opens
// a file's folder), or a web or mail address as it is. None for anything
// else (another scheme, a path outside the drives).
std::optional<std::string> DocumentAddress(const FileNamespace& files, const std::string& verb,
                                           const std::string& target);

// Collects the exit status of spawned children that have ended, so that none
// stays a zombie while the program runs on.
void ReapEndedChildren();

} // namespace korva
