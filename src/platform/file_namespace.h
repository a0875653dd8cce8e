// The Windows file namespace that scripts see, mapped onto host folders:
// drive letters through a drive table, components found without regard to
// case (ASCII only, never inside a double-byte character), names converted
// between Shift-JIS and UTF-8. Nothing outside a mapped drive is reachable.
#pragma once

#include "platform/host_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// A file time as the system keeps it: 100 ns units since 1601-01-01 UTC.
using FileTime = std::uint64_t;

constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;

// One entry of a folder listing, as the system's find-data record has it.
struct FindData {
    std::uint32_t attributes = 0;
    FileTime creationTime = 0, accessTime = 0, writeTime = 0;
    std::uint32_t sizeHigh = 0, sizeLow = 0;
    std::string fileName; // Shift-JIS
};

// Why the host refused to create or write a file: the host path (none when
// the Windows path names no host folder) and the system's reason.
struct WriteRefusal {
    std::optional<std::filesystem::path> hostPath;
    std::string reason;
};

// A file written under a temporary name beside its target. Commit renames it
// over the target, so a crash never leaves half a file; Discard drops it and
// leaves the target as it was. One still open when it goes away is committed:
// what was written stays, as with a file the program never closed.
class ReplacementFile {
  public:
    ReplacementFile() = default;
    ReplacementFile(HostFile file, std::filesystem::path temp, std::filesystem::path target);
    ReplacementFile(ReplacementFile&&) noexcept = default;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;
    ~ReplacementFile();

    bool IsOpen() const { return file_.IsOpen(); }
    HostFile& File() { return file_; }
    // Flushes, closes and renames; false when any step failed (the temporary
    // file is then removed and the target is untouched).
    bool Commit();
    void Discard();
    const std::filesystem::path& Target() const { return target_; }
    // Why the last Commit failed.
    const WriteRefusal& Refusal() const { return refusal_; }

  private:
    HostFile file_;
    std::filesystem::path temp_;
    std::filesystem::path target_;
    WriteRefusal refusal_;
};

// What a drive is to the scripts. A CD-ROM and a remote drive are read-only:
// nothing is written, created or deleted there (outside the folders named
// writable).
enum class DriveKind { Fixed, CdRom, Remote };

// The system's drive types, as the drive-type query reports them.
constexpr std::uint32_t kDriveNoRootDir = 1;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kDriveRemote = 4;
constexpr std::uint32_t kDriveCdRom = 5;

struct DiskSpace {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};

class FileNamespace {
  public:
    FileNamespace() = default;

    // Drive letters are A to Z, either case.
    void MapDrive(char letter, std::filesystem::path folder, DriveKind kind = DriveKind::Fixed);
    void UnmapDrive(char letter);
    std::optional<std::filesystem::path> DriveFolder(char letter) const;
    // The drive type of a letter (kDriveNoRootDir when it is not mapped), and
    // the mask of mapped letters (bit 0 = A:).
    std::uint32_t DriveType(char letter) const;
    std::uint32_t DriveMask() const;
    // A host folder (and everything below it) that takes writes although its
    // drive is read-only: the program's own folder, where a game without an
    // install folder keeps its saves.
    void AllowWritesBelow(std::filesystem::path hostFolder);

    // The current directory as a Windows path; "C:\" at first. Setting it
    // fails (and keeps the old one) unless the path names an existing folder.
    bool SetCurrentDirectory(std::string_view winPath);
    // "X:\" for a drive root, else without a trailing backslash.
    std::string CurrentDirectory() const;

    // The host path of a Windows path (Shift-JIS). Every component must exist,
    // except, when forCreate, the last one, which is then converted as given.
    std::optional<std::filesystem::path> ToHost(std::string_view winPath, bool forCreate) const;
    // The Windows path of a host path inside a mapped drive (the drive whose
    // folder holds it most closely), or none.
    std::optional<std::string> ToWindows(const std::filesystem::path& hostAbsolute) const;

    // An existing file (never a folder); closed on failure.
    HostFile OpenRead(std::string_view winPath) const;
    HostFile OpenReadWrite(std::string_view winPath) const;
    // Creates a new file or truncates an existing one.
    HostFile Create(std::string_view winPath) const;
    // As Create, through a temporary file that Commit renames into place.
    ReplacementFile CreateReplacement(std::string_view winPath) const;
    // Why the last change that failed was refused (a Create or
    // CreateReplacement, or one of the changes below).
    const WriteRefusal& LastWriteRefusal() const { return lastRefusal_; }

    bool Exists(std::string_view winPath) const;

    // Changes to the file system. Each fails (false) for a path that leaves
    // its drive (".." above the root, a link inside the drive that points
    // out of it), for an unmapped drive and on a read-only drive; deleting
    // never follows a link: a link is removed, never what it points to.
    // Removes a file (never a folder).
    bool RemoveFile(std::string_view winPath) const;
    // Removes an empty folder only.
    bool RemoveDirectory(std::string_view winPath) const;
    bool CreateDirectory(std::string_view winPath) const;
    // Fails when `to` exists.
    bool Rename(std::string_view from, std::string_view to) const;
    // Copies a file whole through a temporary name, with its last-write time
    // and read-only attribute; an existing destination is replaced (a
    // read-only one is not).
    bool CopyFile(std::string_view from, std::string_view to) const;
    // The read-only attribute (the only one with a host meaning).
    bool SetReadOnly(std::string_view winPath, bool readOnly) const;
    // Times as FileTimes; 0 leaves a time as it is (creation times cannot be
    // set on the host).
    bool SetTimes(std::string_view winPath, FileTime access, FileTime write) const;
    // The host path a change to this Windows path would touch, when it may
    // be changed at all; none otherwise.
    std::optional<std::filesystem::path> WritableHostPath(std::string_view winPath,
                                                          bool forCreate) const {
        return ChangeTarget(winPath, forCreate, true);
    }
    std::optional<DiskSpace> FreeSpace(std::string_view winRoot) const;
    // The record a listing would give for this file or folder.
    std::optional<FindData> Stat(std::string_view winPath) const;
    // The entries of a folder that match the pattern of the path's last
    // component (`*` and `?` with the system's rules, "*.*" for every name),
    // "." and ".." included below a drive root. Empty when nothing matches
    // or the folder does not exist.
    std::vector<FindData> List(std::string_view winPattern) const;

  private:
    struct WinPath {
        char drive = 'C';
        std::vector<std::string> components; // Shift-JIS
        bool leftRoot = false;               // a ".." went above the drive's root
    };
    std::optional<WinPath> Parse(std::string_view winPath) const;
    std::optional<std::filesystem::path> Resolve(const WinPath& path, bool forCreate) const;

    // Whether a change may touch `host`, the resolved form of `path`; with
    // `throughLink` a final link counts as what it points to (writes follow
    // it, deletion does not).
    bool MayChange(const WinPath& path, const std::filesystem::path& host, bool throughLink) const;
    // ChangeTarget for a file to be created; a refusal is kept with its reason.
    std::optional<std::filesystem::path> CreateTarget(std::string_view winPath) const;
    std::optional<std::filesystem::path> ChangeTarget(std::string_view winPath, bool forCreate,
                                                      bool throughLink) const;

    std::array<std::optional<std::filesystem::path>, 26> drives_;
    std::array<DriveKind, 26> kinds_{};
    std::vector<std::filesystem::path> writableFolders_;
    WinPath current_;
    mutable WriteRefusal lastRefusal_;
};

// The drives a backend maps: each letter's folder, the kinds of those that
// are not fixed, and the folders that take writes on read-only drives.
struct DriveTable {
    std::map<char, std::filesystem::path> drives;
    std::map<char, DriveKind> kinds;
    std::vector<std::filesystem::path> writableFolders;
};
void MapDriveTable(FileNamespace& files, const DriveTable& table);

// Wildcard match of a file name against a pattern with the system's rules:
// case-insensitive (ASCII), double-byte characters as units, "*.*" for every
// name, "?" also matching nothing before a dot or the end, ".*" and a final
// "." matching a name without extension.
bool WildcardMatch(std::string_view pattern, std::string_view name);

} // namespace korva
