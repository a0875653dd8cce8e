/*
 * Maps Windows-style Shift-JIS paths onto host folders, one per mapped drive letter, and carries
 * out file operations through it. A path is first parsed into a drive and folded components, then
 * resolved component by component against the host, ignoring case. Reading needs no more than
 * that; operations that change something also pass MayChange, which keeps them inside the drive's
 * folder and, on drives that are not fixed, below the writable folders. A refusal there leaves its
 * reason in lastRefusal_. Whole-file replacements are written to a temporary file beside the
 * target and renamed over it.
 */
#include "platform/file_namespace.h"

#include "platform/cp932.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace korva {

namespace fs = std::filesystem;

namespace {

std::string_view CutAtNul(std::string_view s) {
    auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperDrive(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Characters the system never accepts in a file name.
bool IsForbiddenInName(std::uint8_t c) {
    // The range test must come first: strchr would also find the terminator of its list for a zero
    // byte.
    return c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr;
}

// Adds the components of `rest` to `out`, folding "." and ".." as the system
// does (".." at a drive root stays there). Trailing dots and spaces of a
// component are dropped, as the system drops them. False on a forbidden
// character.
bool AppendComponents(std::string_view rest, std::vector<std::string>& out, bool& leftRoot) {
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            // ".." at the root is folded away but remembered: reading still works from the root,
            // while MayChange refuses such a path.
            if (!out.empty())
                out.pop_back();
            else
                leftRoot = true;
        } else if (part != ".") {
            // With `out` holding DATA, "..\SAVE. \x" drops DATA, trims "SAVE. " to SAVE and ends
            // as SAVE, x. A part of three or more dots becomes empty and adds nothing.
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
            if (!part.empty())
                out.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        auto c = static_cast<std::uint8_t>(rest[i]);
        // The second byte of a double-byte character may be 0x5C or 0x7C, the codes of "\" and
        // "|", so the pair is copied unexamined.
        if (IsSjisLead(c) && i + 1 < rest.size()) {
            part += rest[i];
            part += rest[++i];
        } else if (IsSeparator(rest[i])) {
            flush();
        } else if (IsForbiddenInName(c)) {
            return false;
        } else {
            part += rest[i];
        }
    }
    flush();
    return true;
}

// The host name of the entry of `folder` that `name` (Shift-JIS) names.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    std::string utf8 = Cp932ToUtf8(name);
    // An exact name is taken without reading the folder. The link itself is examined, so a link
    // whose target is gone still counts as an entry.
    if (fs::exists(fs::symlink_status(folder / utf8, ec)))
        return utf8;
    // With no exact match the folder is searched without regard to case. "save.dat" with host
    // names "Save.dat" and "SAVE.DAT" gives "SAVE.DAT", the smaller in byte order, whatever order
    // the folder lists them in.
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string hostName = it->path().filename().string();
        if (!SjisEqualNoCase(Utf8ToCp932(hostName), name))
            continue;
        // Names differing only in case: take the same one every time.
        if (!best || hostName < *best)
            best = hostName;
    }
    return best;
}

FileTime ToFileTime(const struct statx_timestamp& t) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // Counts 100-nanosecond ticks from 1601: 0 s and 250 ns of host time give 116444736000000000 +
    // 2. Times before 1601 would be negative and become 0.
    std::int64_t ticks =
        (static_cast<std::int64_t>(t.tv_sec) + kSecondsFrom1601To1970) * 10000000LL +
        static_cast<std::int64_t>(t.tv_nsec / 100);
    return ticks < 0 ? 0 : static_cast<FileTime>(ticks);
}

std::optional<FindData> StatHost(const fs::path& path, std::string sjisName) {
    struct statx sx {};
    // With no flags statx follows links, so a link reports its target's data and one with a
    // missing target gives nothing.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    FindData d;
    bool isDir = S_ISDIR(sx.stx_mode);
    d.attributes = isDir ? kAttrDirectory : kAttrArchive;
    if ((sx.stx_mode & S_IWUSR) == 0)
        d.attributes |= kAttrReadOnly;
    d.writeTime = ToFileTime(sx.stx_mtime);
    d.accessTime = ToFileTime(sx.stx_atime);
    // Not every host file system records a creation time; the mask tells, and the write time
    // stands in.
    d.creationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : d.writeTime;
    if (!isDir) {
        d.sizeLow = static_cast<std::uint32_t>(sx.stx_size);
        d.sizeHigh = static_cast<std::uint32_t>(sx.stx_size >> 32);
    }
    d.fileName = std::move(sjisName);
    return d;
}

constexpr const char* kNoHostFolder =
    "no host folder: a folder of the path does not exist or its drive is not mapped";

HostFile OpenHost(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    return HostFile(fd);
}

// Upper-cased Shift-JIS bytes, the order listings come in.
std::string SortKey(const std::string& name) {
    std::string key = name;
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto c = static_cast<std::uint8_t>(key[i]);
        // The second byte may have the value of a small letter and must stay. Upper case also
        // decides where "_" falls: "ab" sorts before "a_" because 0x42 is below 0x5F.
        if (IsSjisLead(c))
            ++i;
        else if (c >= 'a' && c <= 'z')
            key[i] = static_cast<char>(c - 32);
    }
    return key;
}

// Whether `p` is `base` or lies below it (both canonical).
bool IsWithin(const fs::path& p, const fs::path& base) {
    auto pi = p.begin();
    for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi) {
        if (bi->empty())
            continue;
        // Whole components are compared, so /data2 does not count as below /data, as it would with
        // a text prefix.
        if (pi == p.end() || *pi != *bi)
            return false;
    }
    return true;
}

fs::path CanonicalOr(const fs::path& p) {
    std::error_code ec;
    // Resolves links in the part of the path that exists, so it also works for a target still to
    // be made. On an error the path is just normalised as text.
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

} // namespace

// --- ReplacementFile ---------------------------------------------------------

ReplacementFile::ReplacementFile(HostFile file, fs::path temp, fs::path target)
    : file_(std::move(file)), temp_(std::move(temp)), target_(std::move(target)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
        // A file still open here is finished first, as in the destructor; taking over the new
        // members would otherwise lose track of its temporary file.
        if (IsOpen())
            Commit();
        file_ = std::move(other.file_);
        temp_ = std::move(other.temp_);
        target_ = std::move(other.target_);
        refusal_ = std::move(other.refusal_);
    }
    return *this;
}

ReplacementFile::~ReplacementFile() {
    // Going out of scope commits. Code that fails halfway must call Discard, or the partial
    // content replaces the target.
    if (IsOpen())
        Commit();
}

bool ReplacementFile::Commit() {
    if (!IsOpen())
        return false;
    // Content goes to disk before the name changes hands, so that after a crash the target is less
    // likely to name an unwritten file.
    file_.Sync(); // best effort: some host file systems refuse it
    file_.Close();
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) {
        // The message is taken first because the removal reuses `ec`.
        refusal_ = {target_, ec.message()};
        fs::remove(temp_, ec);
        return false;
    }
    return true;
}

void ReplacementFile::Discard() {
    if (!IsOpen())
        return;
    file_.Close();
    std::error_code ec;
    fs::remove(temp_, ec);
}

// --- Drives and the current directory ---------------------------------------

void FileNamespace::MapDrive(char letter, fs::path folder, DriveKind kind) {
    if (!IsDriveLetter(letter))
        return;
    auto i = static_cast<std::size_t>(UpperDrive(letter) - 'A');
    drives_[i] = std::move(folder);
    kinds_[i] = kind;
}

std::uint32_t FileNamespace::DriveType(char letter) const {
    if (!IsDriveLetter(letter))
        return kDriveNoRootDir;
    auto i = static_cast<std::size_t>(UpperDrive(letter) - 'A');
    if (!drives_[i])
        return kDriveNoRootDir;
    switch (kinds_[i]) {
    case DriveKind::CdRom:
        return kDriveCdRom;
    case DriveKind::Remote:
        return kDriveRemote;
    case DriveKind::Fixed:
        break;
    }
    return kDriveFixed;
}

std::uint32_t FileNamespace::DriveMask() const {
    // Bit 0 is A: with C and D mapped the mask is 4 + 8 = 12.
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < drives_.size(); ++i)
        if (drives_[i])
            mask |= 1u << i;
    return mask;
}

void FileNamespace::AllowWritesBelow(fs::path hostFolder) {
    std::error_code ec;
    // MayChange compares canonical paths, so links in the folder's own path are resolved here
    // once. The folder need not exist yet.
    fs::path canonical = fs::weakly_canonical(hostFolder, ec);
    writableFolders_.push_back(ec ? std::move(hostFolder) : std::move(canonical));
}

void FileNamespace::UnmapDrive(char letter) {
    if (IsDriveLetter(letter))
        drives_[static_cast<std::size_t>(UpperDrive(letter) - 'A')].reset();
}

std::optional<fs::path> FileNamespace::DriveFolder(char letter) const {
    if (!IsDriveLetter(letter))
        return std::nullopt;
    return drives_[static_cast<std::size_t>(UpperDrive(letter) - 'A')];
}

bool FileNamespace::SetCurrentDirectory(std::string_view winPath) {
    auto parsed = Parse(winPath);
    if (!parsed)
        return false;
    auto host = Resolve(*parsed, false);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec))
        return false;
    current_ = *parsed;
    return true;
}

std::string FileNamespace::CurrentDirectory() const {
    std::string out;
    out += current_.drive;
    out += ":\\";
    for (std::size_t i = 0; i < current_.components.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += current_.components[i];
    }
    return out;
}

// --- Path mapping ------------------------------------------------------------

std::optional<FileNamespace::WinPath> FileNamespace::Parse(std::string_view winPath) const {
    std::string_view s = CutAtNul(winPath);
    WinPath out;
    // With C:\GAME current, "SAVE" and "C:SAVE" both become C:\GAME\SAVE, "\SAVE" becomes C:\SAVE,
    // and "D:SAVE" becomes D:\SAVE, since one current directory is kept for the whole namespace.
    // An empty path names the current directory itself.
    out.drive = current_.drive;
    if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == ':') {
        out.drive = UpperDrive(s[0]);
        s.remove_prefix(2);
        // "X:name" is relative to the current directory when it is on X.
        if ((s.empty() || !IsSeparator(s[0])) && out.drive == current_.drive)
            out.components = current_.components;
    } else if (!s.empty() && IsSeparator(s[0])) {
        if (s.size() >= 2 && IsSeparator(s[1]))
            return std::nullopt; // network names have no host meaning
    } else {
        out.components = current_.components;
    }
    if (!AppendComponents(s, out.components, out.leftRoot))
        return std::nullopt;
    return out;
}

std::optional<fs::path> FileNamespace::Resolve(const WinPath& path, bool forCreate) const {
    const auto& root = drives_[static_cast<std::size_t>(path.drive - 'A')];
    if (!root)
        return std::nullopt;
    fs::path host = *root;
    // The host path grows by the spelling the host uses, so later steps and callers work with real
    // names. An existing entry is used even for creation; when creating, a missing name is
    // accepted in the last place alone, so missing parent folders are not made.
    for (std::size_t i = 0; i < path.components.size(); ++i) {
        const std::string& part = path.components[i];
        if (auto found = FindEntry(host, part)) {
            host /= *found;
        } else if (forCreate && i + 1 == path.components.size()) {
            host /= Cp932ToUtf8(part);
        } else {
            return std::nullopt;
        }
    }
    return host;
}

std::optional<fs::path> FileNamespace::ToHost(std::string_view winPath, bool forCreate) const {
    auto parsed = Parse(winPath);
    if (!parsed)
        return std::nullopt;
    return Resolve(*parsed, forCreate);
}

std::optional<std::string> FileNamespace::ToWindows(const fs::path& hostAbsolute) const {
    auto parts = [](const fs::path& p) {
        std::vector<fs::path> v;
        for (const auto& c : p.lexically_normal())
            if (!c.empty())
                v.push_back(c);
        return v;
    };
    std::error_code ec;
    // A relative host path is taken from the process's own current folder, not from the
    // Windows-style one kept here.
    fs::path absolute = hostAbsolute.is_absolute() ? hostAbsolute : fs::absolute(hostAbsolute, ec);
    if (ec)
        return std::nullopt;
    std::vector<fs::path> target = parts(absolute);
    int best = -1;
    std::size_t bestLength = 0;
    for (int d = 0; d < 26; ++d) {
        if (!drives_[static_cast<std::size_t>(d)])
            continue;
        std::vector<fs::path> root = parts(*drives_[static_cast<std::size_t>(d)]);
        if (root.size() > target.size() || !std::equal(root.begin(), root.end(), target.begin()))
            continue;
        // The longest matching root wins: with C at /data and D at /data/cd, /data/cd/x.bin is
        // D:\x.bin. On a tie the earlier letter stays.
        if (best < 0 || root.size() > bestLength) {
            best = d;
            bestLength = root.size();
        }
    }
    if (best < 0)
        return std::nullopt;
    std::string out;
    out += static_cast<char>('A' + best);
    out += ":\\";
    for (std::size_t i = bestLength; i < target.size(); ++i) {
        if (i > bestLength)
            out += '\\';
        out += Utf8ToCp932(target[i].string());
    }
    return out;
}

void MapDriveTable(FileNamespace& files, const DriveTable& table) {
    for (const auto& [letter, folder] : table.drives) {
        auto kind = table.kinds.find(letter);
        files.MapDrive(letter, folder, kind == table.kinds.end() ? DriveKind::Fixed : kind->second);
    }
    for (const fs::path& folder : table.writableFolders)
        files.AllowWritesBelow(folder);
}

// --- What may change ---------------------------------------------------------

bool FileNamespace::MayChange(const WinPath& path, const fs::path& host, bool throughLink) const {
    auto refuse = [&](const char* reason) {
        lastRefusal_ = {host, reason};
        return false;
    };
    if (path.leftRoot)
        return refuse("the path leaves its drive above the root");
    auto d = static_cast<std::size_t>(path.drive - 'A');
    if (!drives_[d] || path.components.empty())
        return refuse("a drive's root is never created or removed");
    std::error_code ec;
    fs::path root = CanonicalOr(*drives_[d]);
    // The parent is resolved through its links and must exist. The last name is put back
    // unresolved, so an operation on a link itself is judged by where the link lies.
    fs::path parent = fs::canonical(host.parent_path(), ec);
    if (ec || !IsWithin(parent, root))
        return refuse("a link leads out of the drive");
    fs::path target = parent / host.filename();
    // For operations that follow a link, the place it points to has to pass as well.
    if (throughLink && fs::is_symlink(fs::symlink_status(host, ec))) {
        target = CanonicalOr(host);
        if (!IsWithin(target, root))
            return refuse("a link leads out of the drive");
    }
    if (kinds_[d] == DriveKind::Fixed)
        return true;
    // The parent has to lie in a writable folder. With /cd/save allowed, /cd/save/a.dat may
    // change, but /cd/save itself may not be removed, its parent being /cd.
    for (const fs::path& allowed : writableFolders_)
        if (IsWithin(target.parent_path(), allowed))
            return true;
    return refuse("the drive is read-only");
}

// Gives the host path an operation may act on, or none with the reason in lastRefusal_.
// `throughLink` has to match what the later system call does with a link at the end of the path.
std::optional<fs::path> FileNamespace::ChangeTarget(std::string_view winPath, bool forCreate,
                                                    bool throughLink) const {
    auto parsed = Parse(winPath);
    if (!parsed) {
        lastRefusal_ = {std::nullopt, "the name is not a path the system accepts"};
        return std::nullopt;
    }
    auto host = Resolve(*parsed, forCreate);
    if (!host) {
        lastRefusal_ = {std::nullopt, kNoHostFolder};
        return std::nullopt;
    }
    if (!MayChange(*parsed, *host, throughLink))
        return std::nullopt;
    return host;
}

std::optional<fs::path> FileNamespace::CreateTarget(std::string_view winPath) const {
    auto parsed = Parse(winPath);
    auto host = parsed ? Resolve(*parsed, true) : std::nullopt;
    if (!host) {
        lastRefusal_ = {std::nullopt, kNoHostFolder};
        return std::nullopt;
    }
    if (!MayChange(*parsed, *host, true))
        return std::nullopt; // MayChange keeps its reason
    return host;
}

bool FileNamespace::RemoveFile(std::string_view winPath) const {
    auto host = ChangeTarget(winPath, false, false);
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder is removed here like a file, and its
    // target stays.
    if (!host || ::lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(host->c_str()) == 0;
}

bool FileNamespace::RemoveDirectory(std::string_view winPath) const {
    auto host = ChangeTarget(winPath, false, false);
    struct stat st {};
    // A link to a folder is not a folder here; rmdir takes only an empty one.
    if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::rmdir(host->c_str()) == 0;
}

bool FileNamespace::CreateDirectory(std::string_view winPath) const {
    auto host = ChangeTarget(winPath, true, false);
    // One level at a time: a missing parent fails in Resolve, an existing name in mkdir.
    return host && ::mkdir(host->c_str(), 0755) == 0;
}

bool FileNamespace::Rename(std::string_view from, std::string_view to) const {
    // Links are moved themselves, not followed, at both ends. renameat2 tests for an existing
    // target and renames in one step, so nothing can appear in between.
    auto source = ChangeTarget(from, false, false);
    auto target = ChangeTarget(to, true, false);
    if (!source || !target)
        return false;
    // Never over an existing name.
    return ::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0;
}

bool FileNamespace::CopyFile(std::string_view from, std::string_view to) const {
    HostFile in = OpenRead(from);
    if (!in.IsOpen())
        return false;
    // The copy goes to a replacement, so an existing target stays whole until Commit. The failures
    // below must discard it, as its destructor would commit a partial copy.
    ReplacementFile out = CreateReplacement(to);
    if (!out.IsOpen())
        return false;
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        std::uint32_t read = 0, written = 0;
        if (!in.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), read)) {
            out.Discard();
            return false;
        }
        if (read == 0)
            break;
        if (!out.File().Write(buffer.data(), read, written) || written != read) {
            out.Discard();
            return false;
        }
    }
    // Set after the last write, which would move the time on again.
    if (auto time = in.LastWriteTime())
        out.File().SetLastWriteTime(*time);
    struct stat st {};
    bool readOnly = ::fstat(in.Fd(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
    if (readOnly)
        out.File().SetReadOnly(true);
    return out.Commit();
}

bool FileNamespace::SetReadOnly(std::string_view winPath, bool readOnly) const {
    // A link has no attribute of its own, and what it points to is not
    // changed through it: clearing succeeds, setting fails.
    if (auto link = ChangeTarget(winPath, false, false)) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(*link, ec)))
            return !readOnly;
    }
    auto host = ChangeTarget(winPath, false, true);
    if (!host)
        return false;
    // Reading access is enough to change the mode, and a file already read-only could not be
    // opened for writing.
    HostFile file = OpenHost(*host, O_RDONLY);
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Fd(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return file.SetReadOnly(readOnly);
}

bool FileNamespace::SetTimes(std::string_view winPath, FileTime access, FileTime write) const {
    auto host = ChangeTarget(winPath, false, true);
    if (!host)
        return false;
    constexpr std::int64_t kTicks = 10000000;
    constexpr std::int64_t kFrom1601 = 11644473600LL;
    auto toSpec = [](FileTime t) {
        struct timespec ts {};
        // A time of 0 leaves that stamp unchanged.
        if (t == 0) {
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        // The top bit is cleared so the signed value is not negative. 116444736012345678 ticks
        // give 1 s and 2345678 x 100 = 234567800 ns after 1970.
        auto ticks = static_cast<std::int64_t>(t & 0x7FFFFFFFFFFFFFFFULL);
        ts.tv_sec = static_cast<time_t>(ticks / kTicks - kFrom1601);
        ts.tv_nsec = static_cast<long>(ticks % kTicks * 100);
        return ts;
    };
    struct timespec times[2] = {toSpec(access), toSpec(write)};
    return ::utimensat(AT_FDCWD, host->c_str(), times, 0) == 0;
}

std::optional<DiskSpace> FileNamespace::FreeSpace(std::string_view winRoot) const {
    auto host = ToHost(winRoot, false);
    struct statvfs sv {};
    if (!host || ::statvfs(host->c_str(), &sv) != 0)
        return std::nullopt;
    DiskSpace space;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; 1000 blocks of 4096
    // make 4096000 bytes. The cast keeps the product in 64 bits.
    space.freeBytes = static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
    space.totalBytes = static_cast<std::uint64_t>(sv.f_blocks) * sv.f_frsize;
    return space;
}

// --- Opening -----------------------------------------------------------------

HostFile FileNamespace::OpenRead(std::string_view winPath) const {
    auto host = ToHost(winPath, false);
    if (!host)
        return {};
    HostFile file = OpenHost(*host, O_RDONLY);
    struct stat st {};
    // The host opens a folder for reading without complaint, so this has to be tested apart.
    if (file.IsOpen() && (::stat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)))
        return {}; // a folder does not open as a file
    return file;
}

HostFile FileNamespace::OpenReadWrite(std::string_view winPath) const {
    auto host = ChangeTarget(winPath, false, true);
    if (!host)
        return {};
    return OpenHost(*host, O_RDWR); // a folder refuses O_RDWR
}

HostFile FileNamespace::Create(std::string_view winPath) const {
    auto host = CreateTarget(winPath);
    if (!host)
        return {};
    // Empties an existing file at once, in contrast to CreateReplacement, which leaves it until
    // the commit.
    HostFile file = OpenHost(*host, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file.IsOpen())
        lastRefusal_ = {*host, std::strerror(errno)};
    return file;
}

ReplacementFile FileNamespace::CreateReplacement(std::string_view winPath) const {
    auto host = CreateTarget(winPath);
    if (!host)
        return {};
    // A link is replaced where it points (inside the drive, as checked).
    if (std::error_code ec; fs::is_symlink(fs::symlink_status(*host, ec)))
        host = CanonicalOr(*host);
    // A folder or a read-only file cannot be replaced.
    struct stat st {};
    if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        lastRefusal_ = {*host, "it is a folder"};
        return {};
    }
    // Tested explicitly because renaming over a file needs write permission for the folder, not
    // for the file.
    if (::stat(host->c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        lastRefusal_ = {*host, "the file is read-only"};
        return {};
    }
    // Beside the target, after links are resolved, so that both lie in one folder and the rename
    // can replace the target in one step.
    fs::path temp = *host;
    temp += ".korva-tmp";
    // A stale temporary file goes; a new one is made afresh, never through
    // a link someone left at its name.
    ::unlink(temp.c_str());
    HostFile file = OpenHost(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (!file.IsOpen()) {
        lastRefusal_ = {*host, std::strerror(errno)};
        return {};
    }
    return ReplacementFile(std::move(file), std::move(temp), std::move(*host));
}

// A link with a missing target exists by this test, and a mapped drive's root does without a look
// at the host, for Resolve has no component to search.
bool FileNamespace::Exists(std::string_view winPath) const {
    return ToHost(winPath, false).has_value();
}

std::optional<FindData> FileNamespace::Stat(std::string_view winPath) const {
    auto host = ToHost(winPath, false);
    if (!host)
        return std::nullopt;
    // The name reported is the host's spelling, not the caller's.
    return StatHost(*host, Utf8ToCp932(host->filename().string()));
}

std::vector<FindData> FileNamespace::List(std::string_view winPattern) const {
    std::string_view s = CutAtNul(winPattern);
    // The folder is everything up to the last separator outside double-byte
    // characters; the pattern is the rest.
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (IsSjisLead(static_cast<std::uint8_t>(s[i])))
            ++i;
        else if (IsSeparator(s[i]))
            cut = i;
    }
    std::string_view folder, pattern;
    if (cut != std::string_view::npos) {
        // The separator stays with the folder: "C:\*" must look in "C:\", while "C:" alone could
        // mean the current directory.
        folder = s.substr(0, cut + 1);
        pattern = s.substr(cut + 1);
    } else if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == ':') {
        folder = s.substr(0, 2);
        pattern = s.substr(2);
    } else {
        pattern = s;
    }
    std::vector<FindData> out;
    if (pattern.empty())
        return out;
    auto parsed = Parse(folder);
    if (!parsed)
        return out;
    auto host = Resolve(*parsed, false);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec))
        return out;

    // Kept apart from `out` so that the two dot entries can go ahead of the sorted names. The
    // host's iteration leaves out "." and "..".
    std::vector<FindData> entries;
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = Utf8ToCp932(it->path().filename().string());
        if (!WildcardMatch(pattern, name))
            continue;
        // Entries whose data cannot be read, such as links with a missing target, are left out.
        if (auto d = StatHost(it->path(), name))
            entries.push_back(std::move(*d));
    }
    std::sort(entries.begin(), entries.end(), [](const FindData& a, const FindData& b) {
        return SortKey(a.fileName) < SortKey(b.fileName);
    });
    // Below a drive root a listing starts with the folder and its parent.
    if (!parsed->components.empty()) {
        if (WildcardMatch(pattern, "."))
            if (auto d = StatHost(*host, "."))
                out.push_back(std::move(*d));
        if (WildcardMatch(pattern, ".."))
            if (auto d = StatHost(host->parent_path(), ".."))
                out.push_back(std::move(*d));
    }
    out.insert(out.end(), std::make_move_iterator(entries.begin()),
               std::make_move_iterator(entries.end()));
    return out;
}

} // namespace korva
