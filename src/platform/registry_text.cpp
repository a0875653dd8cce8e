/*
 * Turns a registry tree into lines of text and back. SerialiseRegistry orders the roots by handle
 * and walks each with SerialiseKey, which encodes names and data so that no field holds a space or
 * a line break. ParseRegistry cuts the text into lines and fields, runs the fields through their
 * decoders and rebuilds the tree with MakeKey and PutValue. A decoder answers a malformed field
 * with an empty optional, and the line is then logged and left out. Encoders and decoders must
 * change in pairs, or stored files stop reading back.
 */
#include "platform/registry_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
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

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kEscapeDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, std::string_view name) {
    for (char ch : name) {
        // Without the cast a byte from 0x80 up could be negative as a char, which would break both
        // the range test and the table index.
        auto c = static_cast<std::uint8_t>(ch);
        // Works byte by byte, not by Shift-JIS character: the double-byte character 83 5C becomes
        // %83%5C. A plain backslash in a path field therefore always separates names.
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '\\') {
            out += '%';
            out += kEscapeDigits[c >> 4];
            out += kEscapeDigits[c & 15];
        } else {
            out += ch;
        }
    }
}

// Takes both cases, since data is written in lowercase and escapes in uppercase. Returns -1 for a
// character that is no hex digit.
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
        // Both digits must lie inside the field: "%4" is rejected, while "%40" passes and gives
        // 0x40, the character '@'.
        if (i + 2 >= field.size())
            return std::nullopt;
        int high = HexValue(field[i + 1]), low = HexValue(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        // Steps over the two digits; the loop's own step takes care of the '%'.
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
    // Compared before unescaping, so that "%40" still comes out as a name of one '@' and not as
    // the default value.
    if (field == "@")
        return std::string();
    return Unescape(field);
}

std::optional<std::vector<std::string>> DecodeKeyPath(std::string_view field) {
    if (field.empty() || field[0] != '\\')
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 1;
    // Splits first and unescapes each piece afterwards, so a %5C inside a name cannot split it.
    // For "\" alone, start and end are both 1, no part is added and the empty list means the root
    // key.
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
    // An empty field is an error, because empty data has its own mark. An odd length would leave a
    // digit without its partner.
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
    // The length limit keeps the sum far inside 64 bits: ten decimal digits reach at most
    // 9999999999. The range test after the loop then turns away values such as 4294967296.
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

// Returns at least one field, so fields[0] exists even for an empty line. Two spaces in a row give
// an empty field, which the decoders refuse. The views point into the caller's text and must not
// outlive it.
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

// Writes a key's values before its subkeys, and each subkey's own line before its contents, so a
// key without values survives too. The root gets no line of its own.
void SerialiseKey(std::string& out, const std::string& rootField, const std::string& path,
                  const RegistryKey& key) {
    for (const RegistryValue& value : key.values) {
        out += "value " + rootField + ' ' + path + ' ' + EncodeName(value.name) + ' ' +
               std::to_string(value.type) + ' ' + EncodeData(value.data) + '\n';
    }
    for (const RegistryKey& sub : key.subkeys) {
        // The root path already ends in its backslash: "\" grows to "\Software", and that to
        // "\Software\Vorda".
        std::string subPath = path == "\\" ? path : path + '\\';
        AppendEscaped(subPath, sub.name);
        out += "key " + rootField + ' ' + subPath + '\n';
        SerialiseKey(out, rootField, subPath, sub);
    }
}

} // namespace

RegistryTree ParseRegistry(std::string_view text, std::vector<std::string>& log) {
    RegistryTree tree;
    log.clear();
    // Skipped lines and '#' lines leave nothing in the tree, so text serialised from it later does
    // not contain them.
    auto skip = [&log](std::size_t lineNo, const char* why) {
        log.push_back("line " + std::to_string(lineNo) + ": " + why);
    };
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Lets files with CRLF line ends read the same; otherwise the '\r' would stick to the last
        // field.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // Passed over wherever it stands; a text without it is still parsed.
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
            MakeKey(tree, *handle, *path, created);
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
        // A value line creates its key if no key line came before. When a name occurs twice, the
        // later line's type and data win.
        PutValue(MakeKey(tree, *handle, *path, created), *name, *type, std::move(*data));
    }
    return tree;
}

std::string SerialiseRegistry(const RegistryTree& tree) {
    // Sorts pointers, so the const tree keeps its order and no keys are copied. The output does
    // not depend on which root was created first.
    std::vector<const RegistryRoot*> sorted;
    for (const RegistryRoot& root : tree)
        sorted.push_back(&root);
    std::sort(sorted.begin(), sorted.end(),
              [](const RegistryRoot* a, const RegistryRoot* b) { return a->handle < b->handle; });
    std::string out(kHeader);
    out += '\n';
    for (const RegistryRoot* root : sorted) {
        // Eight hex digits and the closing zero.
        char field[9];
        std::snprintf(field, sizeof field, "%08x", static_cast<unsigned>(root->handle));
        SerialiseKey(out, field, "\\", root->key);
    }
    return out;
}

} // namespace korva
