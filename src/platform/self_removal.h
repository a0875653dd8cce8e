// Removing a program after it has ended: a detached helper process, started
// without a shell, waits for the program to end, then deletes the program
// file as it was started (a link is removed, never what it points to),
// removes its folder only when that is empty, and removes what was made
// for the removal itself (the batch file, or its own temporary copy).
//
// The helper is this runtime's own executable (or a temporary copy of it)
// started with the command line "/w<pid> /d<file> /r<folder> /f<n> /i<ids>
// /b<batch> /e". It removes a file or folder only when it is still exactly
// the one named when the removal was asked for (same device, inode, kind
// and, for the file, change time).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korva {

struct SelfRemovalRequest {
    std::filesystem::path program; // host path as started (not resolved)
    std::filesystem::path folder;  // removed when empty afterwards
    std::filesystem::path batch;   // the batch file to delete at the end, or empty
    // A temporary copy of the program that runs the helper and deletes itself;
    // empty = the running program's own executable runs it.
    std::filesystem::path helperCopy;
};

// What the helper is told: the process to wait for and the identities of the
// program file (the link itself) and its folder.
struct SelfRemovalPlan {
    pid_t waitFor = 0;
    std::filesystem::path program, folder, batch;
    bool removeOwnCopy = false;
    dev_t programDev = 0, folderDev = 0;
    ino_t programIno = 0, folderIno = 0;
    // An inode number may be reused at once by a new file: the kind of file
    // and its change time tell them apart.
    std::uint32_t programType = 0;
    std::int64_t programChangeNs = 0;
};

// The plan for a request made by the running process; none when the program
// file or its folder cannot be found.
std::optional<SelfRemovalPlan> PlanSelfRemoval(const SelfRemovalRequest& request);
std::vector<std::string> SelfRemovalArguments(const SelfRemovalPlan& plan);
// Reads the helper's command line (argv without argv[0]); none when it is not
// one.
std::optional<SelfRemovalPlan> ParseSelfRemovalArguments(const std::vector<std::string>& args);

// Starts the helper detached (its own session, standard streams on
// /dev/null); false when it could not be started. Returns its id in `pid`.
bool StartSelfRemovalHelper(const SelfRemovalRequest& request, pid_t* pid = nullptr);

// The helper's work: waits for the process to end, then removes what the
// plan names and still is what it was. Returns 0 when the program file is
// gone.
int RunSelfRemoval(const SelfRemovalPlan& plan);

// The program's main calls this first: when the command line is the
// helper's, it runs the removal and gives the exit code.
std::optional<int> RunSelfRemovalHelperIfAsked(int argc, char** argv);

} // namespace korva
