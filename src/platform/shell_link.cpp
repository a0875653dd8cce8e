/*
 * Writes a shortcut as a byte vector and reads one back. WriteShellLink appends the fixed header,
 * the link information block and then the optional strings, with flag bits saying which strings
 * are there. ReadShellLink goes through the same order with Reader, which fails for good on the
 * first short read, so most checks can wait until the end. The target path is stored as its own
 * bytes, while the other strings go from code page 932 through UTF-8 to UTF-16 and back.
 */
#include "platform/shell_link.h"

#include "platform/cp932.h"

#include <cstring>

namespace korva {

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// The shell link class {00021401-0000-0000-C000-000000000046}, as stored.
constexpr std::uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Each bit says that an optional part is present. The strings have no tags of their own, so the
// writer and the reader must both take them in ascending bit order.
constexpr std::uint32_t kHasTargetIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasRelativePath = 0x08;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;

// Seven 32-bit fields, 28 bytes. Offsets inside the block count from its own start, so this is
// also where the first data after the fields lies.
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;

// Low byte first: 0x1234 is stored as 34 12. Put32 relies on the same order for its two halves.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites four bytes that must already be in the vector; used for a size known only once its
// block is complete.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Decodes by the lead byte, which gives the sequence length. A stray continuation byte, or a
// sequence cut off by the end of the string, becomes one U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<std::uint8_t>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (n == 1) {
            cp = c < 0x80 ? c : 0xFFFD;
        } else if (i + n <= s.size()) {
            // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            cp = c & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k)
                cp = cp << 6 | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
        }
        i += n;
        // Values above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // Joins a high surrogate with the low one after it; the length test comes first so that a
        // high surrogate at the end never reads past the string.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // For example 0x3042 becomes E3 81 82.
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// A counted UTF-16 string of the string data (at most 65535 units).
void PutCounted(std::vector<std::uint8_t>& out, const std::string& sjis) {
    // The count is in UTF-16 units, not bytes or characters, and has to fit the 16-bit field
    // written before the text.
    std::u16string units = Utf8ToUtf16(Cp932ToUtf8(sjis));
    if (units.size() > 0xFFFF)
        units.resize(0xFFFF);
    Put16(out, static_cast<std::uint32_t>(units.size()));
    for (char16_t u : units)
        Put16(out, u);
}

// A bounded reader: past the end it fails, never reads.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool ok = true;

    // The position is compared before the subtraction, since a reader may be started at an offset
    // taken from the file, and a position past the end would make the unsigned difference wrap.
    bool Has(std::size_t n) const { return ok && pos <= bytes.size() && bytes.size() - pos >= n; }
    std::uint32_t U16() {
        if (!Has(2))
            return ok = false, 0;
        std::uint32_t v = bytes[pos] | bytes[pos + 1] << 8;
        pos += 2;
        return v;
    }
    // The low half is read in a statement of its own because the operands of | have no fixed order
    // of evaluation.
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        return lo | U16() << 16;
    }
    void Skip(std::size_t n) {
        if (!Has(n))
            ok = false;
        else
            pos += n;
    }
    // The count means bytes when the text is not Unicode, and those bytes are returned
    // unconverted; otherwise it means 16-bit units. On a short read the result is of no use and ok
    // is false, which the caller has to check.
    std::string Counted(bool unicode) {
        std::uint32_t count = U16();
        if (!unicode) {
            if (!Has(count))
                return ok = false, std::string();
            std::string s(reinterpret_cast<const char*>(bytes.data() + pos), count);
            pos += count;
            return s;
        }
        // Stopping on ok keeps a large count in a short file from adding up to 65535 zero units.
        std::u16string units;
        for (std::uint32_t i = 0; i < count && ok; ++i)
            units.push_back(static_cast<char16_t>(U16()));
        return Utf8ToCp932(Utf16ToUtf8(units));
    }
};

// A NUL-terminated string at `at` inside `area`.
std::optional<std::string> CString(std::span<const std::uint8_t> area, std::size_t at) {
    if (at >= area.size())
        return std::nullopt;
    const auto* start = reinterpret_cast<const char*>(area.data() + at);
    // The search is limited to the area, so a string without its NUL gives none instead of running
    // into the data that follows.
    const void* nul = std::memchr(start, 0, area.size() - at);
    if (nul == nullptr)
        return std::nullopt;
    return std::string(start, static_cast<const char*>(nul));
}

} // namespace

std::vector<std::uint8_t> WriteShellLink(const ShellLink& link) {
    // The link information is written for every shortcut, even with an empty target. An empty
    // string gets no flag and no bytes, and reads back as empty.
    std::uint32_t flags = kHasLinkInfo | kIsUnicode;
    if (!link.description.empty())
        flags |= kHasName;
    if (!link.relativePath.empty())
        flags |= kHasRelativePath;
    if (!link.workingDir.empty())
        flags |= kHasWorkingDir;
    if (!link.arguments.empty())
        flags |= kHasArguments;
    if (!link.iconLocation.empty())
        flags |= kHasIconLocation;

    std::vector<std::uint8_t> out;
    Put32(out, kHeaderSize);
    out.insert(out.end(), std::begin(kLinkClsid), std::end(kLinkClsid));
    Put32(out, flags);
    Put32(out, link.targetAttributes);
    for (int i = 0; i < 6; ++i) // creation, access and write times: unknown
        Put32(out, 0);
    Put32(out, link.targetSize);
    Put32(out, static_cast<std::uint32_t>(link.iconIndex));
    Put32(out, link.showCommand);
    Put16(out, 0); // no hot key
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    // Link information: the volume of the target and its local path.
    std::size_t info = out.size();
    std::vector<std::uint8_t> volume;
    Put32(volume, 0x11); // size: the fields and an empty label
    Put32(volume, link.driveType);
    Put32(volume, 0); // serial number
    Put32(volume, 0x10);
    volume.push_back(0);
    std::uint32_t volumeOffset = kLinkInfoHeaderSize;
    // With a 10-byte target the volume data takes 17 bytes, so the path starts at 28 + 17 = 45,
    // the suffix at 45 + 10 + 1 = 56, and the whole block is 57 bytes.
    auto pathOffset = static_cast<std::uint32_t>(volumeOffset + volume.size());
    auto suffixOffset = static_cast<std::uint32_t>(pathOffset + link.target.size() + 1);
    Put32(out, 0); // size, set below
    Put32(out, kLinkInfoHeaderSize);
    Put32(out, kVolumeIdAndLocalBasePath);
    Put32(out, volumeOffset);
    Put32(out, pathOffset);
    Put32(out, 0); // no network location
    Put32(out, suffixOffset);
    out.insert(out.end(), volume.begin(), volume.end());
    out.insert(out.end(), link.target.begin(), link.target.end());
    out.push_back(0);
    out.push_back(0); // an empty common path suffix
    // The size counts its own four bytes too, as the reader expects.
    Set32(out, info, static_cast<std::uint32_t>(out.size() - info));

    if (flags & kHasName)
        PutCounted(out, link.description);
    if (flags & kHasRelativePath)
        PutCounted(out, link.relativePath);
    if (flags & kHasWorkingDir)
        PutCounted(out, link.workingDir);
    if (flags & kHasArguments)
        PutCounted(out, link.arguments);
    if (flags & kHasIconLocation)
        PutCounted(out, link.iconLocation);
    Put32(out, 0); // the terminal block of the extra data
    return out;
}

std::optional<ShellLink> ReadShellLink(std::span<const std::uint8_t> bytes) {
    Reader r{bytes};
    // A failed U32 gives 0, which is not the header size, so empty input stops here. The 16 bytes
    // must be known to exist before memcmp touches them.
    if (r.U32() != kHeaderSize || !r.Has(16) ||
        std::memcmp(bytes.data() + r.pos, kLinkClsid, sizeof kLinkClsid) != 0)
        return std::nullopt;
    r.Skip(16);
    ShellLink link;
    std::uint32_t flags = r.U32();
    link.targetAttributes = r.U32();
    r.Skip(24);
    link.targetSize = r.U32();
    link.iconIndex = static_cast<std::int32_t>(r.U32());
    link.showCommand = r.U32();
    r.Skip(12);
    // The list's 16-bit size does not count the size field itself, so skipping that many bytes
    // lands right behind the list.
    if (flags & kHasTargetIdList)
        r.Skip(r.U16());
    if (flags & kHasLinkInfo) {
        std::size_t start = r.pos;
        std::uint32_t size = r.U32();
        // Four bytes of the block are already consumed, hence size - 4. The lower bound comes
        // first, as a size below 4 would wrap.
        if (!r.ok || size < kLinkInfoHeaderSize || !r.Has(size - 4))
            return std::nullopt;
        auto area = bytes.subspan(start, size);
        // Starts behind the size field. Offsets read from here on count from the start of the
        // block and are checked against its end, not the end of the file.
        Reader h{area, 4};
        h.U32(); // header size
        std::uint32_t infoFlags = h.U32();
        std::uint32_t volumeOffset = h.U32();
        std::uint32_t pathOffset = h.U32();
        if (!h.ok)
            return std::nullopt;
        // Without this flag there is no local path, and the target stays empty while the rest of
        // the shortcut is still read.
        if (infoFlags & kVolumeIdAndLocalBasePath) {
            Reader v{area, volumeOffset};
            v.U32();
            link.driveType = v.U32();
            auto path = CString(area, pathOffset);
            if (!v.ok || !path)
                return std::nullopt;
            link.target = *path;
        }
        // Goes on from the stated end of the block, whatever lay inside it, such as the path
        // suffix, which is not read.
        r.pos = start + size;
    }
    bool unicode = (flags & kIsUnicode) != 0;
    if (flags & kHasName)
        link.description = r.Counted(unicode);
    if (flags & kHasRelativePath)
        link.relativePath = r.Counted(unicode);
    if (flags & kHasWorkingDir)
        link.workingDir = r.Counted(unicode);
    if (flags & kHasArguments)
        link.arguments = r.Counted(unicode);
    if (flags & kHasIconLocation)
        link.iconLocation = r.Counted(unicode);
    // One test covers the header fields and all strings, because ok never turns true again after a
    // failure.
    if (!r.ok)
        return std::nullopt;
    return link;
}

} // namespace korva
