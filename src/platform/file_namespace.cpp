#include "platform/file_namespace.h"

#include "platform/cp932.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    return c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr;
}

// Adds the components of `rest` to `out`, folding "." and ".." as the system
// does (".." at a drive root stays there). Trailing dots and spaces of a
// component are dropped, as the system drops them. False on a forbidden
// character.
bool AppendComponents(std::string_view rest, std::vector<std::string>& out) {
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            if (!out.empty())
                out.pop_back();
        } else if (part != ".") {
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
            if (!part.empty())
                out.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        auto c = static_cast<std::uint8_t>(rest[i]);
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
    if (fs::exists(fs::symlink_status(folder / utf8, ec)))
        return utf8;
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
    std::int64_t ticks =
        (static_cast<std::int64_t>(t.tv_sec) + kSecondsFrom1601To1970) * 10000000LL +
        static_cast<std::int64_t>(t.tv_nsec / 100);
    return ticks < 0 ? 0 : static_cast<FileTime>(ticks);
}

std::optional<FindData> StatHost(const fs::path& path, std::string sjisName) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    FindData d;
    bool isDir = S_ISDIR(sx.stx_mode);
    d.attributes = isDir ? kAttrDirectory : kAttrArchive;
    if ((sx.stx_mode & S_IWUSR) == 0)
        d.attributes |= kAttrReadOnly;
    d.writeTime = ToFileTime(sx.stx_mtime);
    d.accessTime = ToFileTime(sx.stx_atime);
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
        if (IsSjisLead(c))
            ++i;
        else if (c >= 'a' && c <= 'z')
            key[i] = static_cast<char>(c - 32);
    }
    return key;
}

} // namespace

// --- ReplacementFile ---------------------------------------------------------

ReplacementFile::ReplacementFile(HostFile file, fs::path temp, fs::path target)
    : file_(std::move(file)), temp_(std::move(temp)), target_(std::move(target)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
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
    if (IsOpen())
        Commit();
}

bool ReplacementFile::Commit() {
    if (!IsOpen())
        return false;
    file_.Sync(); // best effort: some host file systems refuse it
    file_.Close();
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) {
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

void FileNamespace::MapDrive(char letter, fs::path folder) {
    if (IsDriveLetter(letter))
        drives_[static_cast<std::size_t>(UpperDrive(letter) - 'A')] = std::move(folder);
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
    if (!AppendComponents(s, out.components))
        return std::nullopt;
    return out;
}

std::optional<fs::path> FileNamespace::Resolve(const WinPath& path, bool forCreate) const {
    const auto& root = drives_[static_cast<std::size_t>(path.drive - 'A')];
    if (!root)
        return std::nullopt;
    fs::path host = *root;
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

// --- Opening -----------------------------------------------------------------

HostFile FileNamespace::OpenRead(std::string_view winPath) const {
    auto host = ToHost(winPath, false);
    if (!host)
        return {};
    HostFile file = OpenHost(*host, O_RDONLY);
    struct stat st {};
    if (file.IsOpen() && (::stat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)))
        return {}; // a folder does not open as a file
    return file;
}

HostFile FileNamespace::OpenReadWrite(std::string_view winPath) const {
    auto host = ToHost(winPath, false);
    if (!host)
        return {};
    return OpenHost(*host, O_RDWR); // a folder refuses O_RDWR
}

HostFile FileNamespace::Create(std::string_view winPath) const {
    auto host = ToHost(winPath, true);
    if (!host) {
        lastRefusal_ = {std::nullopt, kNoHostFolder};
        return {};
    }
    HostFile file = OpenHost(*host, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file.IsOpen())
        lastRefusal_ = {*host, std::strerror(errno)};
    return file;
}

ReplacementFile FileNamespace::CreateReplacement(std::string_view winPath) const {
    auto host = ToHost(winPath, true);
    if (!host) {
        lastRefusal_ = {std::nullopt, kNoHostFolder};
        return {};
    }
    // A folder or a read-only file cannot be replaced.
    struct stat st {};
    if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        lastRefusal_ = {*host, "it is a folder"};
        return {};
    }
    if (::stat(host->c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        lastRefusal_ = {*host, "the file is read-only"};
        return {};
    }
    fs::path temp = *host;
    temp += ".korva-tmp";
    HostFile file = OpenHost(temp, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file.IsOpen()) {
        lastRefusal_ = {*host, std::strerror(errno)};
        return {};
    }
    return ReplacementFile(std::move(file), std::move(temp), std::move(*host));
}

bool FileNamespace::Exists(std::string_view winPath) const {
    return ToHost(winPath, false).has_value();
}

std::optional<FindData> FileNamespace::Stat(std::string_view winPath) const {
    auto host = ToHost(winPath, false);
    if (!host)
        return std::nullopt;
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

    std::vector<FindData> entries;
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = Utf8ToCp932(it->path().filename().string());
        if (!WildcardMatch(pattern, name))
            continue;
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
