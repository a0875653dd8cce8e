#include "platform/process.h"

#include "platform/command_line.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korva {

namespace fs = std::filesystem;

namespace {

// Children spawned and not yet reaped. One thread only, like the engine.
std::vector<pid_t>& SpawnedChildren() {
    static std::vector<pid_t> children;
    return children;
}

// Whether a name names a folder or a drive, scanning Shift-JIS aware so that
// a trail byte 0x5C is never taken for a backslash.
bool NamesFolderOrDrive(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<std::uint8_t>(name[i]);
        if (IsSjisLead(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':')
            return true;
    }
    return false;
}

// Whether the last component of a Windows path has an extension.
bool HasExtension(const std::string& name) {
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<std::uint8_t>(name[i]);
        if (IsSjisLead(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':')
            dot = std::string::npos;
        else if (c == '.')
            dot = i;
    }
    return dot != std::string::npos;
}

bool IsRunnableFile(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// The host path of a program named by a Windows path, or none when that is
// not a runnable file.
std::optional<fs::path> FindInNamespace(const FileNamespace& files, const std::string& winPath) {
    if (auto host = files.ToHost(winPath, false); host && IsRunnableFile(*host))
        return host;
    return std::nullopt;
}

// The host's PATH is a list of host folders; the name is looked up as UTF-8.
std::optional<fs::path> FindInHostPath(const std::string& utf8Name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string list = path;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        // Only absolute folders: the program's own working directory is not
        // the script's, so a relative PATH entry would mean nothing here.
        if (!dir.empty() && dir.front() == '/') {
            fs::path candidate = fs::path(dir) / utf8Name;
            if (IsRunnableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<fs::path> FindProgram(const FileNamespace& files, const std::string& name,
                                    const std::string& workDir) {
    std::vector<std::string> names{name};
    if (!HasExtension(name))
        names.push_back(name + ".EXE");
    for (const std::string& n : names) {
        if (NamesFolderOrDrive(n)) {
            if (auto found = FindInNamespace(files, n))
                return found;
            continue;
        }
        if (auto found = FindInNamespace(files, workDir + "\\" + n))
            return found;
        if (auto found = FindInHostPath(Cp932ToUtf8(n)))
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<SpawnPlan> PlanWindowsCommandLine(const FileNamespace& files,
                                                const std::string& commandLine,
                                                const std::string& workDir) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty())
        return std::nullopt;
    std::string dir = workDir.empty() ? files.CurrentDirectory() : workDir;
    auto hostDir = files.ToHost(dir, false);
    std::error_code ec;
    if (!hostDir || !fs::is_directory(*hostDir, ec))
        return std::nullopt;
    auto program = FindProgram(files, args[0], dir);
    if (!program)
        return std::nullopt;

    SpawnPlan plan;
    plan.program = *program;
    plan.directory = *hostDir;
    // A program of this runtime finds its own files from argv[0], so the child
    // is told the host path it was started as.
    plan.argv.push_back(program->string());
    for (std::size_t i = 1; i < args.size(); ++i)
        plan.argv.push_back(Cp932ToUtf8(args[i]));
    return plan;
}

void ReapEndedChildren() {
    auto& children = SpawnedChildren();
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Ended, or no longer ours to wait for.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

std::optional<pid_t> SpawnProcess(const SpawnPlan& plan) {
    ReapEndedChildren();

    std::vector<char*> argv;
    for (const std::string& a : plan.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return std::nullopt;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    // The child starts with a clean signal state, whatever the windowing
    // library did to ours.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::optional<pid_t> result;
    if (posix_spawn_file_actions_addchdir_np(&actions, plan.directory.c_str()) == 0) {
        pid_t pid = 0;
        if (posix_spawn(&pid, plan.program.c_str(), &actions, &attr, argv.data(), environ) == 0) {
            SpawnedChildren().push_back(pid);
            result = pid;
        }
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

bool SpawnWindowsCommandLine(const FileNamespace& files, const std::string& commandLine,
                             const std::string& workDir) {
    auto plan = PlanWindowsCommandLine(files, commandLine, workDir);
    return plan && SpawnProcess(*plan).has_value();
}

bool SpawnHostProgram(const std::string& name, const std::vector<std::string>& args) {
    auto program = FindInHostPath(name);
    if (!program)
        return false;
    SpawnPlan plan;
    plan.program = *program;
    plan.argv.push_back(program->string());
    plan.argv.insert(plan.argv.end(), args.begin(), args.end());
    plan.directory = "/";
    return SpawnProcess(plan).has_value();
}

std::optional<std::string> DocumentAddress(const FileNamespace& files, const std::string& verb,
                                           const std::string& target) {
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        std::string_view t(target);
        if (t.size() > std::strlen(scheme) &&
            SjisEqualNoCase(t.substr(0, std::strlen(scheme)), scheme)) {
            // One argument to the opener; a control byte has no place in it.
            for (char c : target)
                if (static_cast<unsigned char>(c) < 0x20)
                    return std::nullopt;
            return Cp932ToUtf8(target);
        }
    }
    auto host = files.ToHost(target, false);
    if (!host)
        return std::nullopt;
    std::error_code ec;
    if ((SjisEqualNoCase(verb, "explore") || SjisEqualNoCase(verb, "find")) &&
        !fs::is_directory(*host, ec))
        host = host->parent_path();
    return host->string();
}

} // namespace korva
