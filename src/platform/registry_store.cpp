#include "platform/registry_store.h"

#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The store file, one record a line, fields separated by single spaces:
//
//   korva-registry 1
//   key 80000001 \Software\Vorda
//   value 80000001 \Software\Vorda Path 1 433a5c00
//
// A key path starts with a backslash ("\" alone is the root key). Names keep
// printable ASCII; every other byte, and '%' and '\', is written as %XX. An
// empty value name (the default value) is written "@" and a name that is "@"
// itself as "%40". Data is lowercase hex, "-" when empty.

namespace korva {

namespace {

constexpr std::string_view kHeader = "korva-registry 1";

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

using Key = RegistryStore::Key;
using Root = RegistryStore::Root;

// Names between backslashes outside double-byte characters; empty ones dropped.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && IsSjisLead(static_cast<std::uint8_t>(path[i]))) {
            ++i;
            continue;
        }
        if (i >= path.size() || path[i] == '\\') {
            std::size_t end = std::min(i, path.size());
            if (end > start)
                parts.push_back(path.substr(start, end - start));
            start = i + 1;
        }
    }
    return parts;
}

Key* FindSubkey(Key& key, std::string_view name) {
    for (Key& sub : key.subkeys)
        if (SjisEqualNoCase(sub.name, name))
            return &sub;
    return nullptr;
}

RegistryValue* FindValue(Key& key, std::string_view name) {
    for (RegistryValue& value : key.values)
        if (SjisEqualNoCase(value.name, name))
            return &value;
    return nullptr;
}

Root* FindRoot(std::vector<Root>& roots, std::uint32_t handle) {
    for (Root& root : roots)
        if (root.handle == handle)
            return &root;
    return nullptr;
}

Root& RootFor(std::vector<Root>& roots, std::uint32_t handle) {
    if (Root* root = FindRoot(roots, handle))
        return *root;
    roots.push_back(Root{handle, Key{}});
    return roots.back();
}

Key* FindKey(std::vector<Root>& roots, std::uint32_t handle, std::string_view path) {
    Root* root = FindRoot(roots, handle);
    if (root == nullptr)
        return nullptr;
    Key* key = &root->key;
    for (std::string_view name : SplitKeyPath(path)) {
        key = FindSubkey(*key, name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

// The key, created with its missing parents; `created` tells whether any was new.
Key& MakeKey(std::vector<Root>& roots, std::uint32_t handle, const std::vector<std::string>& path,
             bool& created) {
    Key* key = &RootFor(roots, handle).key;
    for (const std::string& name : path) {
        Key* sub = FindSubkey(*key, name);
        if (sub == nullptr) {
            key->subkeys.push_back(Key{name, {}, {}});
            sub = &key->subkeys.back();
            created = true;
        }
        key = sub;
    }
    return *key;
}

std::vector<std::string> OwnedParts(std::string_view path) {
    std::vector<std::string> parts;
    for (std::string_view part : SplitKeyPath(path))
        parts.emplace_back(part);
    return parts;
}

// --- Text encoding of names and data ---------------------------------------

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kEscapeDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, std::string_view name) {
    for (char ch : name) {
        auto c = static_cast<std::uint8_t>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '\\') {
            out += '%';
            out += kEscapeDigits[c >> 4];
            out += kEscapeDigits[c & 15];
        } else {
            out += ch;
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            return std::nullopt;
        int high = HexValue(field[i + 1]), low = HexValue(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return out;
}

std::string EncodeName(std::string_view name) {
    if (name.empty())
        return "@";
    if (name == "@")
        return "%40";
    std::string out;
    AppendEscaped(out, name);
    return out;
}

std::optional<std::string> DecodeName(std::string_view field) {
    if (field.empty())
        return std::nullopt; // the default value is written "@"
    if (field == "@")
        return std::string();
    return Unescape(field);
}

std::optional<std::vector<std::string>> DecodeKeyPath(std::string_view field) {
    if (field.empty() || field[0] != '\\')
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= field.size()) {
        std::size_t end = field.find('\\', start);
        if (end == std::string_view::npos)
            end = field.size();
        if (end > start) {
            auto part = Unescape(field.substr(start, end - start));
            if (!part)
                return std::nullopt;
            parts.push_back(std::move(*part));
        }
        start = end + 1;
    }
    return parts;
}

std::string EncodeData(const std::vector<std::uint8_t>& data) {
    if (data.empty())
        return "-";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> DecodeData(std::string_view field) {
    std::vector<std::uint8_t> data;
    if (field == "-")
        return data;
    if (field.empty() || field.size() % 2 != 0)
        return std::nullopt;
    data.reserve(field.size() / 2);
    for (std::size_t i = 0; i < field.size(); i += 2) {
        int high = HexValue(field[i]), low = HexValue(field[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        data.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return data;
}

std::optional<std::uint32_t> DecodeNumber(std::string_view field, int base) {
    if (field.empty() || field.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : field) {
        int digit = HexValue(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

void SerialiseKey(std::string& out, const std::string& rootField, const std::string& path,
                  const Key& key) {
    for (const RegistryValue& value : key.values) {
        out += "value " + rootField + ' ' + path + ' ' + EncodeName(value.name) + ' ' +
               std::to_string(value.type) + ' ' + EncodeData(value.data) + '\n';
    }
    for (const Key& sub : key.subkeys) {
        std::string subPath = path == "\\" ? path : path + '\\';
        AppendEscaped(subPath, sub.name);
        out += "key " + rootField + ' ' + subPath + '\n';
        SerialiseKey(out, rootField, subPath, sub);
    }
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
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
    if (::pread(lockFd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return 0;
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

bool RegistryStore::TakeFailure(RegistryOp op) {
    int& left = injected_[static_cast<std::size_t>(op)];
    if (left <= 0)
        return false;
    --left;
    return true;
}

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

bool RegistryStore::Refresh() {
    if (file_.empty())
        return true;
    FileStamp stamp;
    stamp.generation = ReadGeneration(lockFd_);
    UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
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
    Parse(text);
    loaded_ = stamp;
    return true;
}

void RegistryStore::Parse(const std::string& text) {
    std::vector<Root> roots;
    loadLog_.clear();
    auto skip = [this](std::size_t lineNo, const char* why) {
        loadLog_.push_back("line " + std::to_string(lineNo) + ": " + why);
    };
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line == kHeader)
            continue;
        std::vector<std::string_view> fields = SplitFields(line);
        bool isKey = fields[0] == "key" && fields.size() == 3;
        bool isValue = fields[0] == "value" && fields.size() == 6;
        if (!isKey && !isValue) {
            skip(lineNo, "not a key or value record");
            continue;
        }
        auto handle = DecodeNumber(fields[1], 16);
        auto path = DecodeKeyPath(fields[2]);
        if (!handle || !path) {
            skip(lineNo, "bad root or key path");
            continue;
        }
        if (isKey) {
            bool created = false;
            MakeKey(roots, *handle, *path, created);
            continue;
        }
        auto name = DecodeName(fields[3]);
        auto type = DecodeNumber(fields[4], 10);
        auto data = DecodeData(fields[5]);
        if (!name || !type || !data) {
            skip(lineNo, "bad value name, type or data");
            continue;
        }
        bool created = false;
        Key& key = MakeKey(roots, *handle, *path, created);
        if (RegistryValue* old = FindValue(key, *name)) {
            old->type = *type;
            old->data = std::move(*data);
        } else {
            key.values.push_back(RegistryValue{std::move(*name), *type, std::move(*data)});
        }
    }
    roots_ = std::move(roots);
}

std::string RegistryStore::Serialise(const std::vector<Root>& roots) const {
    std::vector<const Root*> sorted;
    for (const Root& root : roots)
        sorted.push_back(&root);
    std::sort(sorted.begin(), sorted.end(),
              [](const Root* a, const Root* b) { return a->handle < b->handle; });
    std::string out(kHeader);
    out += '\n';
    for (const Root* root : sorted) {
        char field[9];
        std::snprintf(field, sizeof field, "%08x", static_cast<unsigned>(root->handle));
        SerialiseKey(out, field, "\\", root->key);
    }
    return out;
}

bool RegistryStore::Commit(std::vector<Root>& next) {
    if (file_.empty()) {
        roots_ = std::move(next);
        return true;
    }
    std::string text = Serialise(next);
    struct stat st {};
    {
        UniqueFd fd(::open(tempFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0)
            return false;
        bool written =
            WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0 && ::fstat(fd.Get(), &st) == 0;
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
    if (folder.Get() >= 0)
        ::fsync(folder.Get());

    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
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
    std::vector<Root> next = roots_;
    bool created = false;
    MakeKey(next, root, OwnedParts(keyPath), created);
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
    if (SplitKeyPath(keyPath).empty())
        return true; // a root key always opens
    return FindKey(roots_, root, keyPath) != nullptr;
}

bool RegistryStore::SetValue(std::uint32_t root, std::string_view keyPath,
                             std::string_view valueName, std::uint32_t type,
                             const std::vector<std::uint8_t>& data) {
    if (TakeFailure(RegistryOp::SetValue) || !OpenLockFile(true))
        return false;
    ScopedFlock lock(lockFd_, LOCK_EX);
    if (!(lock.Held() || file_.empty()) || !Refresh())
        return false;
    std::vector<Root> next = roots_;
    bool created = false;
    Key& key = MakeKey(next, root, OwnedParts(keyPath), created);
    if (RegistryValue* old = FindValue(key, valueName)) {
        old->type = type;
        old->data = data;
    } else {
        key.values.push_back(RegistryValue{std::string(valueName), type, data});
    }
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
    Key* key = FindKey(roots_, root, keyPath);
    if (key == nullptr)
        return std::nullopt;
    if (RegistryValue* value = FindValue(*key, valueName))
        return *value;
    return std::nullopt;
}

bool RegistryStore::DeleteKey(std::uint32_t root, std::string_view keyPath) {
    if (TakeFailure(RegistryOp::DeleteKey) || !OpenLockFile(true))
        return false;
    std::vector<std::string> parts = OwnedParts(keyPath);
    if (parts.empty())
        return false;
    ScopedFlock lock(lockFd_, LOCK_EX);
    if (!(lock.Held() || file_.empty()) || !Refresh())
        return false;
    std::vector<Root> next = roots_;
    Key* parent = nullptr;
    if (Root* r = FindRoot(next, root)) {
        parent = &r->key;
        for (std::size_t i = 0; i + 1 < parts.size() && parent != nullptr; ++i)
            parent = FindSubkey(*parent, parts[i]);
    }
    if (parent == nullptr)
        return false;
    auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                           [&](const Key& k) { return SjisEqualNoCase(k.name, parts.back()); });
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
    std::vector<Root> next = roots_;
    Key* key = FindKey(next, root, keyPath);
    if (key == nullptr)
        return false;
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
