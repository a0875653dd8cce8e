/*
 * Turns a lock name into a file in the lock folder and uses a non-blocking exclusive flock on it
 * as the lock. The open descriptor carries the lock, so the returned object owns it and gives it
 * up when destroyed; the file itself stays behind.
 */
#include "platform/named_lock.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korva {

namespace {

class FlockLock final : public NamedLock {
  public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;

  private:
    int fd_;
};

// Lock names are any Shift-JIS text; the file name spells its bytes in hex so
// that no name can reach outside the folder.
std::filesystem::path LockPath(const std::filesystem::path& folder, const std::string& name) {
    std::string file = "lock-";
    char hex[3];
    // Unsigned, so byte 0x83 prints as "83"; a sign-extended char would print "ffffff83", cut to
    // "ff". The name "A1" gives "lock-4131".
    for (unsigned char c : name) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        file += hex;
    }
    return folder / file;
}

int OpenLockFile(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Close-on-exec matters: a child that inherited the descriptor would keep the lock held after
    // a crash here.
    return open(LockPath(folder, name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

LockResult AcquireLockFile(const std::filesystem::path& folder, const std::string& name,
                           std::unique_ptr<NamedLock>& lock) {
    int fd = OpenLockFile(folder, name);
    if (fd < 0)
        return LockResult::Failed;
    // Separate opens conflict even within one process, so a second acquire of a held name also
    // gets AlreadyExists.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return LockResult::AlreadyExists;
    }
    lock = std::make_unique<FlockLock>(fd);
    return LockResult::Created;
}

bool LockFileHeld(const std::filesystem::path& folder, const std::string& name) {
    int fd = OpenLockFile(folder, name);
    if (fd < 0)
        return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held)
        flock(fd, LOCK_UN);
    close(fd);
    return held;
}

std::filesystem::path DefaultLockFolder() {
    // An empty variable counts as unset. The fallback folder carries the user id because users can
    // share the temporary directory.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "korva-locks";
    return std::filesystem::temp_directory_path() / ("korva-locks-" + std::to_string(getuid()));
}

} // namespace korva
