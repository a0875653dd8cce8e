// The registry as a text file shared live by every program on the host: KORVA
// and PELTAN may run at once and each sees the other's writes.
//
// Keys live under root handles (0x80000000 + n); key and value names are
// Shift-JIS and compare without regard to ASCII case. Every mutation runs under
// an exclusive lock on a lock file beside the store, reloads the file when
// another writer changed it, and replaces the whole file by writing a temporary
// file in the same folder, syncing it and renaming it into place, so a crash
// never leaves half a registry. Reads reload under a shared lock.
#pragma once

#include "platform/registry_tree.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace korva {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

constexpr std::uint32_t kHkeyClassesRoot = 0x80000000;
constexpr std::uint32_t kHkeyCurrentUser = 0x80000001;
constexpr std::uint32_t kHkeyLocalMachine = 0x80000002;

// One successful change, as the headless backend and tests see it.
struct RegistryWrite {
    enum class Kind { CreateKey, SetValue, DeleteKey, DeleteValue };
    Kind kind = Kind::SetValue;
    std::uint32_t root = 0;
    std::string keyPath; // as the caller gave it
    std::string valueName;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

// The store's operations, for the test hook that makes one of them fail.
enum class RegistryOp { CreateKey, OpenKey, SetValue, QueryValue, DeleteKey, DeleteValue };

class RegistryStore {
  public:
    // An empty path gives a store that lives in memory only.
    explicit RegistryStore(std::filesystem::path file);
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;
    ~RegistryStore();

    // Key paths are backslash-separated names (outside double-byte characters);
    // empty names between backslashes are ignored, an empty path is the root.
    // Every call returns false on an I/O error; see each one for the rest.

    // Creates the key and its missing parents; true also when it existed.
    bool CreateKey(std::uint32_t root, std::string_view keyPath);
    // True when the key exists.
    bool OpenKey(std::uint32_t root, std::string_view keyPath);
    // Sets a value, creating its key when it is missing (another program may
    // have deleted it since the caller created it).
    bool SetValue(std::uint32_t root, std::string_view keyPath, std::string_view valueName,
                  std::uint32_t type, const std::vector<std::uint8_t>& data);
    // The value, or nothing when it or its key is missing.
    std::optional<RegistryValue> QueryValue(std::uint32_t root, std::string_view keyPath,
                                            std::string_view valueName);
    // Deletes the key with all its subkeys and values, as Windows 9x does; the
    // root itself cannot be deleted.
    bool DeleteKey(std::uint32_t root, std::string_view keyPath);
    bool DeleteValue(std::uint32_t root, std::string_view keyPath, std::string_view valueName);

    const std::vector<RegistryWrite>& Writes() const { return writes_; }
    // Lines of the store file that the last load skipped, with the reason.
    const std::vector<std::string>& LoadLog() const { return loadLog_; }
    const std::filesystem::path& File() const { return file_; }

    // Test hook: the next `count` calls of `op` fail as an I/O error would.
    void InjectFailure(RegistryOp op, int count = 1);

  private:
    // What identifies the version of the file last loaded.
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t mtimeSec = 0, mtimeNsec = 0;
        std::uint64_t generation = 0;
        bool operator==(const FileStamp&) const = default;
    };

    bool TakeFailure(RegistryOp op);
    bool OpenLockFile(bool forWriting);
    bool Refresh(); // reloads when the file changed; false on an I/O error
    std::optional<FileStamp> CurrentStamp();
    bool Commit(RegistryTree& next); // writes `next` and makes it current
    void Record(RegistryWrite::Kind kind, std::uint32_t root, std::string_view keyPath,
                std::string_view valueName = {}, std::uint32_t type = 0,
                const std::vector<std::uint8_t>& data = {});

    std::filesystem::path file_;
    std::filesystem::path lockFile_;
    std::filesystem::path tempFile_;
    int lockFd_ = -1;
    RegistryTree roots_;
    std::optional<FileStamp> loaded_; // none = nothing loaded yet
    std::vector<RegistryWrite> writes_;
    std::vector<std::string> loadLog_;
    std::array<int, 6> injected_{};
};

} // namespace korva
