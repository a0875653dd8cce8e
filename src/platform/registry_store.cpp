/*
 * Keeps a registry tree in memory in step with a text file that several processes may write. A
 * mutation takes the exclusive lock, calls Refresh to pick up what other writers did, edits a copy
 * of roots_ and hands it to Commit, which replaces the file and only then makes the copy current;
 * Record notes the change last. Queries try for a shared lock, call Refresh and search roots_
 * directly. The counter in the lock file and the file's metadata together tell Refresh whether the
 * tree is still the one on disk. With an empty path the file steps fall away.
 */
#include "platform/registry_store.h"

#include "platform/registry_text.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korva {

namespace {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    int Get() const { return fd_; }
    // Closes now; false when close reports an error (a lost write).
    bool Reset() {
        if (fd_ < 0)
            return true;
        // The descriptor is given up before close, so the destructor cannot close the same number
        // a second time, even when close fails.
        int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Holds a flock on an open file for the scope; nothing without a lock file.
class ScopedFlock {
  public:
    ScopedFlock(int fd, int operation) : fd_(fd) {
        if (fd_ < 0)
            return;
        // A signal can interrupt a waiting flock, so EINTR tries again. Another error sets fd_ to
        // -1, which makes Held() false and leaves the destructor nothing to unlock.
        while (::flock(fd_, operation) != 0) {
            if (errno != EINTR) {
                fd_ = -1;
                return;
            }
        }
    }
    ScopedFlock(const ScopedFlock&) = delete;
    ScopedFlock& operator=(const ScopedFlock&) = delete;
    ~ScopedFlock() {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_UN);
    }
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_;
};

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from `done`: if 6 of 10 bytes
    // were taken, the next call offers the last 4.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& text) {
    char buffer[16384];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The store's generation, a counter in the lock file that every commit raises:
// exact where a file's inode, size and time could repeat.
std::uint64_t ReadGeneration(int lockFd) {
    if (lockFd < 0)
        return 0;
    std::uint8_t bytes[8] = {};
    // A new lock file is empty, so the short read gives generation 0 and the first commit stores
    // 1.
    if (::pread(lockFd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return 0;
    // The lowest byte is stored first, so the loop starts at the last one: bytes 01 02 and six
    // zeros give 0x0201, which is 513.
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

bool WriteGeneration(int lockFd, std::uint64_t value) {
    std::uint8_t bytes[8];
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    return ::pwrite(lockFd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
}

} // namespace

RegistryStore::RegistryStore(std::filesystem::path file)
    : file_(std::move(file)), lockFile_(file_.string() + ".lock"),
      tempFile_(file_.string() + ".tmp") {}

RegistryStore::~RegistryStore() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

void RegistryStore::InjectFailure(RegistryOp op, int count) {
    injected_[static_cast<std::size_t>(op)] += count;
}

// Uses up one injected failure, if there is one. Operations ask this first, so a forced failure
// touches neither lock, file nor tree.
bool RegistryStore::TakeFailure(RegistryOp op) {
    int& left = injected_[static_cast<std::size_t>(op)];
    if (left <= 0)
        return false;
    --left;
    return true;
}

// The descriptor stays open for the store's life, and later calls return at once. A read does not
// create the folder: where it is missing the open fails, and the caller reads on without a lock.
bool RegistryStore::OpenLockFile(bool forWriting) {
    if (lockFd_ >= 0 || file_.empty())
        return true;
    if (forWriting && file_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    lockFd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return lockFd_ >= 0;
}

// Parses only when the fresh stamp differs from loaded_. When it returns false, roots_ and loaded_
// are as they were before.
bool RegistryStore::Refresh() {
    if (file_.empty())
        return true;
    FileStamp stamp;
    stamp.generation = ReadGeneration(lockFd_);
    UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A store that does not exist yet counts as an empty registry, not as an error. A file
        // that vanished after a load empties the tree in the same way.
        if (errno != ENOENT)
            return false;
        if (!loaded_ || *loaded_ != stamp) {
            roots_.clear();
            loadLog_.clear();
        }
        loaded_ = stamp;
        return true;
    }
    struct stat st {};
    // fstat asks the open descriptor, not the path, so the stamp belongs to the very file read
    // below even if another one is renamed over it meanwhile.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
    if (loaded_ && *loaded_ == stamp)
        return true;
    std::string text;
    if (!ReadAll(fd.Get(), text))
        return false;
    roots_ = ParseRegistry(text, loadLog_);
    loaded_ = stamp;
    return true;
}

// With a file, the caller must hold the exclusive lock: all writers share one temporary name, and
// the generation is read, raised and written in separate steps. After true `next` has been moved
// from; after false roots_ is untouched.
bool RegistryStore::Commit(RegistryTree& next) {
    if (file_.empty()) {
        roots_ = std::move(next);
        return true;
    }
    std::string text = SerialiseRegistry(next);
    struct stat st {};
    {
        UniqueFd fd(::open(tempFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0)
            return false;
        // fstat comes after the writing, so `st` has the final size and time. The rename keeps
        // these and the inode, so the next Refresh finds an equal stamp and need not parse our own
        // change.
        bool written =
            WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0 && ::fstat(fd.Get(), &st) == 0;
        // Reset stands first in the test so that the file is closed in either case and an error
        // that only close reports also counts.
        if (!fd.Reset() || !written) {
            ::unlink(tempFile_.c_str());
            return false;
        }
    }
    if (::rename(tempFile_.c_str(), file_.c_str()) != 0) {
        ::unlink(tempFile_.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    UniqueFd folder(::open(file_.has_parent_path() ? file_.parent_path().c_str() : ".",
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The result is not checked, because the new file is already in place and readers can see it.
    if (folder.Get() >= 0)
        ::fsync(folder.Get());

    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
    // With 41 in the lock file this commit becomes 42. A store whose stamp still says 41 then
    // parses again, even if size and time happen to match.
    stamp.generation = ReadGeneration(lockFd_) + 1;
    roots_ = std::move(next);
    if (WriteGeneration(lockFd_, stamp.generation))
        loaded_ = stamp;
    else
        loaded_.reset(); // others may miss this change; at least reload ourselves
    return true;
}

void RegistryStore::Record(RegistryWrite::Kind kind, std::uint32_t root, std::string_view keyPath,
                           std::string_view valueName, std::uint32_t type,
                           const std::vector<std::uint8_t>& data) {
    writes_.push_back(
        RegistryWrite{kind, root, std::string(keyPath), std::string(valueName), type, data});
}

bool RegistryStore::CreateKey(std::uint32_t root, std::string_view keyPath) {
    if (TakeFailure(RegistryOp::CreateKey) || !OpenLockFile(true))
        return false;
    ScopedFlock lock(lockFd_, LOCK_EX);
    if (!(lock.Held() || file_.empty()) || !Refresh())
        return false;
    // The change is made on a copy, so a failed Commit leaves roots_ agreeing with the file.
    RegistryTree next = roots_;
    bool created = false;
    MakeKey(next, root, SplitKeyPath(keyPath), created);
    // When each key on the path was there already, nothing is written or recorded and the
    // generation stays.
    if (!created)
        return true;
    if (!Commit(next))
        return false;
    Record(RegistryWrite::Kind::CreateKey, root, keyPath);
    return true;
}

bool RegistryStore::OpenKey(std::uint32_t root, std::string_view keyPath) {
    if (TakeFailure(RegistryOp::OpenKey))
        return false;
    OpenLockFile(false); // without a lock file a read still sees whole files
    ScopedFlock lock(lockFd_, LOCK_SH);
    if (!Refresh())
        return false;
    // Answered before the search, because FindKey gives null for a root under which nothing has
    // been stored.
    if (SplitKeyPath(keyPath).empty())
        return true; // a root key always opens
    return FindKey(roots_, root, SplitKeyPath(keyPath)) != nullptr;
}

bool RegistryStore::SetValue(std::uint32_t root, std::string_view keyPath,
                             std::string_view valueName, std::uint32_t type,
                             const std::vector<std::uint8_t>& data) {
    if (TakeFailure(RegistryOp::SetValue) || !OpenLockFile(true))
        return false;
    ScopedFlock lock(lockFd_, LOCK_EX);
    if (!(lock.Held() || file_.empty()) || !Refresh())
        return false;
    RegistryTree next = roots_;
    bool created = false;
    // MakeKey returns a reference into `next`, which PutValue uses before anything can move it.
    // `created` is not looked at: setting a value commits and records even when the value is the
    // same as before.
    PutValue(MakeKey(next, root, SplitKeyPath(keyPath), created), valueName, type, data);
    if (!Commit(next))
        return false;
    Record(RegistryWrite::Kind::SetValue, root, keyPath, valueName, type, data);
    return true;
}

std::optional<RegistryValue> RegistryStore::QueryValue(std::uint32_t root, std::string_view keyPath,
                                                       std::string_view valueName) {
    if (TakeFailure(RegistryOp::QueryValue))
        return std::nullopt;
    OpenLockFile(false); // without a lock file a read still sees whole files
    ScopedFlock lock(lockFd_, LOCK_SH);
    if (!Refresh())
        return std::nullopt;
    RegistryKey* key = FindKey(roots_, root, SplitKeyPath(keyPath));
    if (key == nullptr)
        return std::nullopt;
    // The caller gets a copy, since the pointer leads into roots_, which a later call may replace.
    if (RegistryValue* value = FindValue(*key, valueName))
        return *value;
    return std::nullopt;
}

bool RegistryStore::DeleteKey(std::uint32_t root, std::string_view keyPath) {
    if (TakeFailure(RegistryOp::DeleteKey) || !OpenLockFile(true))
        return false;
    std::vector<std::string> parts = SplitKeyPath(keyPath);
    if (parts.empty())
        return false;
    ScopedFlock lock(lockFd_, LOCK_EX);
    if (!(lock.Held() || file_.empty()) || !Refresh())
        return false;
    RegistryTree next = roots_;
    RegistryKey* parent = nullptr;
    if (RegistryRoot* r = FindRoot(next, root)) {
        parent = &r->key;
        // Stops one name short, because a key is erased from its parent's list. For Software\Vorda
        // the loop runs once and `parent` is Software; for Software alone it does not run and
        // `parent` is the root key.
        for (std::size_t i = 0; i + 1 < parts.size() && parent != nullptr; ++i)
            parent = FindSubkey(*parent, parts[i]);
    }
    if (parent == nullptr)
        return false;
    auto it =
        std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                     [&](const RegistryKey& k) { return SjisEqualNoCase(k.name, parts.back()); });
    if (it == parent->subkeys.end())
        return false;
    parent->subkeys.erase(it);
    if (!Commit(next))
        return false;
    Record(RegistryWrite::Kind::DeleteKey, root, keyPath);
    return true;
}

bool RegistryStore::DeleteValue(std::uint32_t root, std::string_view keyPath,
                                std::string_view valueName) {
    if (TakeFailure(RegistryOp::DeleteValue) || !OpenLockFile(true))
        return false;
    ScopedFlock lock(lockFd_, LOCK_EX);
    if (!(lock.Held() || file_.empty()) || !Refresh())
        return false;
    RegistryTree next = roots_;
    RegistryKey* key = FindKey(next, root, SplitKeyPath(keyPath));
    if (key == nullptr)
        return false;
    // The search goes through the copy and yields an iterator, which erase needs and FindValue
    // does not give; names compare as they do there.
    auto it = std::find_if(key->values.begin(), key->values.end(), [&](const RegistryValue& v) {
        return SjisEqualNoCase(v.name, valueName);
    });
    if (it == key->values.end())
        return false;
    key->values.erase(it);
    if (!Commit(next))
        return false;
    Record(RegistryWrite::Kind::DeleteValue, root, keyPath, valueName);
    return true;
}

} // namespace korva
