/*
 * Lets a running program have its own file and folder deleted once it has ended. PlanSelfRemoval
 * records the paths together with the identity of what they name, and StartSelfRemovalHelper
 * passes the plan as arguments to a detached process. There RunSelfRemovalHelperIfAsked recognises
 * the arguments, rebuilds the plan and calls RunSelfRemoval, which waits for the first process and
 * then deletes. The identities are compared again just before deleting, because the paths may name
 * something else by then.
 */
#include "platform/self_removal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace korva {

namespace fs = std::filesystem;

namespace {

// strtoull reports overflow only through errno and does not clear it on success, hence the reset
// before the call. Text left after the digits also fails the parse.
std::optional<unsigned long long> Number(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return v;
}

// Waits until the process has ended. A pidfd names the very process even if
// its id is reused; where there is none, its id is polled.
void WaitForProcessEnd(pid_t pid) {
    if (pid <= 0)
        return;
#ifdef SYS_pidfd_open
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        // Waits without a time limit: the descriptor becomes readable when the process ends. A
        // signal only restarts the wait.
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(fd);
        return;
    }
    // No such process means it has already ended. Other errors, such as a kernel without the call,
    // fall through to polling.
    if (errno == ESRCH)
        return;
#endif
    // Signal 0 sends nothing and only tests whether the id exists. EPERM means that it does but
    // belongs to someone we may not signal, so the wait goes on.
    while (::kill(pid, 0) == 0 || errno == EPERM) {
        struct timespec t {
            0, 20 * 1000 * 1000
        };
        ::nanosleep(&t, nullptr);
    }
}

// Joins seconds and nanoseconds into one number: 2 s and 5 ns give 2000000005.
std::int64_t ChangeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// lstat does not follow links, so a symbolic link put in the folder's place does not match.
bool SameFolder(const fs::path& p, dev_t dev, ino_t ino) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino &&
           S_ISDIR(st.st_mode);
}

// An inode number can be reused after a deletion, so the change time has to match as well. A chmod
// or a write after planning also alters it, and the program is then left alone.
bool SameProgram(const SelfRemovalPlan& plan) {
    struct stat st {};
    return ::lstat(plan.program.c_str(), &st) == 0 && st.st_dev == plan.programDev &&
           st.st_ino == plan.programIno && (st.st_mode & S_IFMT) == plan.programType &&
           ChangeNs(st) == plan.programChangeNs;
}

} // namespace

// Must run in the process that is to end, since waitFor is its own id. Paths are made absolute
// because the helper works from "/", and the normalising is purely textual, so symbolic links are
// not resolved.
std::optional<SelfRemovalPlan> PlanSelfRemoval(const SelfRemovalRequest& request) {
    SelfRemovalPlan plan;
    plan.waitFor = ::getpid();
    plan.program = fs::absolute(request.program).lexically_normal();
    plan.folder = fs::absolute(request.folder).lexically_normal();
    plan.batch = request.batch;
    plan.removeOwnCopy = !request.helperCopy.empty();
    struct stat st {};
    // A symbolic link is accepted and its own identity recorded, not its target's; a directory is
    // refused.
    if (::lstat(plan.program.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    plan.programDev = st.st_dev;
    plan.programIno = st.st_ino;
    plan.programType = st.st_mode & S_IFMT;
    plan.programChangeNs = ChangeNs(st);
    if (::lstat(plan.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    plan.folderDev = st.st_dev;
    plan.folderIno = st.st_ino;
    return plan;
}

// Order and prefixes form a contract with ParseSelfRemovalArguments. Process 1234 gives "/w1234",
// and an empty batch path still yields a bare "/b", so there are always seven arguments.
std::vector<std::string> SelfRemovalArguments(const SelfRemovalPlan& p) {
    return {"/w" + std::to_string(p.waitFor),
            "/d" + p.program.string(),
            "/r" + p.folder.string(),
            std::string("/f") + (p.removeOwnCopy ? "1" : "0"),
            "/i" + std::to_string(p.programDev) + ":" + std::to_string(p.programIno) + ":" +
                std::to_string(p.folderDev) + ":" + std::to_string(p.folderIno) + ":" +
                std::to_string(p.programType) + ":" + std::to_string(p.programChangeNs),
            "/b" + p.batch.string(),
            "/e"};
}

std::optional<SelfRemovalPlan> ParseSelfRemovalArguments(const std::vector<std::string>& args) {
    if (args.size() != 7 || args[6] != "/e")
        return std::nullopt;
    const char* keys[] = {"/w", "/d", "/r", "/f", "/i", "/b"};
    for (int i = 0; i < 6; ++i)
        if (args[static_cast<std::size_t>(i)].rfind(keys[i], 0) != 0)
            return std::nullopt;
    SelfRemovalPlan p;
    auto pid = Number(args[0].substr(2));
    // Zero would make the wait return at once, and a value above INT_MAX would not fit the id's
    // type.
    if (!pid || *pid == 0 || *pid > static_cast<unsigned long long>(INT_MAX))
        return std::nullopt;
    p.waitFor = static_cast<pid_t>(*pid);
    p.program = args[1].substr(2);
    p.folder = args[2].substr(2);
    p.removeOwnCopy = args[3] == "/f1";
    p.batch = args[5].substr(2);
    // A relative path would be looked up from the helper's working directory, not from the one
    // where the plan was made.
    if (!p.program.is_absolute() || !p.folder.is_absolute())
        return std::nullopt;
    std::string ids = args[4].substr(2);
    constexpr int kIds = 6;
    unsigned long long v[kIds];
    for (int i = 0; i < kIds; ++i) {
        bool last = i == kIds - 1;
        std::size_t colon = ids.find(':');
        // Cuts off one number per round: "8:12:..." stores 8 and leaves "12:...". The last round
        // takes all that remains, so a seventh number leaves a colon in it and fails the parse.
        auto n = Number(last ? ids : ids.substr(0, colon));
        if (!n || (!last && colon == std::string::npos))
            return std::nullopt;
        v[i] = *n;
        if (!last)
            ids = ids.substr(colon + 1);
    }
    p.programDev = static_cast<dev_t>(v[0]);
    p.programIno = static_cast<ino_t>(v[1]);
    p.folderDev = static_cast<dev_t>(v[2]);
    p.folderIno = static_cast<ino_t>(v[3]);
    p.programType = static_cast<std::uint32_t>(v[4]);
    p.programChangeNs = static_cast<std::int64_t>(v[5]);
    return p;
}

bool StartSelfRemovalHelper(const SelfRemovalRequest& request, pid_t* pidOut) {
    auto plan = PlanSelfRemoval(request);
    if (!plan)
        return false;
    std::error_code ec;
    // Without a separate copy the running executable itself serves as the helper. `ec` can only be
    // set in that case.
    fs::path exe =
        request.helperCopy.empty() ? fs::read_symlink("/proc/self/exe", ec) : request.helperCopy;
    if (ec || exe.empty())
        return false;
    std::vector<std::string> args = SelfRemovalArguments(*plan);
    args.insert(args.begin(), exe.string());
    // The pointers lead into the strings of `args`, which must stay unchanged until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // Detached: no terminal, no streams of ours kept open, a clean signal state.
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    // Blocked and ignored signals would otherwise be inherited by the helper.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The mask and defaults set above take effect only through these flags. The new session
    // separates the helper from our terminal.
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // Returns while the helper is still waiting for this process, so nothing is deleted until the
    // caller exits.
    bool ok = posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (ok && pidOut != nullptr)
        *pidOut = pid;
    return ok;
}

// Returns 0 only when the program was unlinked; the fate of the folder, the batch file and the
// helper's copy does not change the result. The program goes first, since a folder still holding
// it could not be removed.
int RunSelfRemoval(const SelfRemovalPlan& p) {
    WaitForProcessEnd(p.waitFor);
    int result = 1;
    // Only what was named, and only while it is still that very file: the
    // link itself when the program was started through one.
    if (SameProgram(p) && ::unlink(p.program.c_str()) == 0)
        result = 0;
    // rmdir takes an empty folder only, whatever arrived there meanwhile.
    if (SameFolder(p.folder, p.folderDev, p.folderIno))
        ::rmdir(p.folder.c_str());
    if (!p.batch.empty()) {
        // The plan holds no identity for the batch file, so the test is only that it is a regular
        // file and not a link or folder.
        struct stat st {};
        if (::lstat(p.batch.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(p.batch.c_str());
    }
    // Done last. Linux lets a running executable be unlinked; its contents remain until the
    // process ends.
    if (p.removeOwnCopy) {
        std::error_code ec;
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        // Only a temporary copy made for the removal ("Del....tmp") goes.
        std::string name = self.filename().string();
        if (!ec && name.rfind("Del", 0) == 0 && self.extension() == ".tmp")
            ::unlink(self.c_str());
    }
    return result;
}

// Eight is the program name plus the seven arguments. An empty result means this was not a helper
// call and nothing has been touched; otherwise the number is RunSelfRemoval's result.
std::optional<int> RunSelfRemovalHelperIfAsked(int argc, char** argv) {
    if (argc != 8)
        return std::nullopt;
    std::vector<std::string> args(argv + 1, argv + argc);
    auto plan = ParseSelfRemovalArguments(args);
    if (!plan)
        return std::nullopt;
    return RunSelfRemoval(*plan);
}

} // namespace korva
