/*
 * Reads, writes, tests and deletes registry entries named by one text. SplitRegPath first cuts
 * that text into root, key path and value name; the rest goes through the store that the engine's
 * host supplies. The three writers turn their data into bytes and share SetValue, which creates
 * the key before it stores the value. Most failing store calls bring up a Retry/Cancel box through
 * UntilDone, and a cancel ends the routine with 0; the existence test asks the store directly
 * instead.
 */
#include "files/registry_path.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "platform/cp932.h"
#include "platform/registry_store.h"
#include "platform/sjis.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace korva {

namespace {

std::string_view UpToNul(std::string_view s) {
    std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

std::string_view SkipOneBackslash(std::string_view s) {
    if (!s.empty() && s[0] == '\\')
        s.remove_prefix(1);
    return s;
}

// Runs `call` until it succeeds; each failure asks Retry or Cancel with `text`.
template <typename Call> bool UntilDone(Engine& e, const char* textUtf8, Call call) {
    while (!call()) {
        if (!AskRetry(e, Utf8ToCp932(textUtf8)))
            return false;
    }
    return true;
}

int SetValue(Engine& e, const std::string& path, std::uint32_t type,
             const std::vector<std::uint8_t>& data) {
    RegPath p = SplitRegPath(path);
    RegistryStore& store = e.host.Registry();
    if (!UntilDone(e, "RegCreateKeyExができません",
                   [&] { return store.CreateKey(p.root, p.keyPath); }))
        return 0;
    // A cancel here leaves the key created above in place, without the new value.
    if (!UntilDone(e, "RegSetValueExができません",
                   [&] { return store.SetValue(p.root, p.keyPath, p.valueName, type, data); }))
        return 0;
    return 1;
}

// The length of the longest prefix of `s` of at most `limit` bytes that does
// not end inside a double-byte character.
std::size_t WholeCharacters(std::string_view s, std::size_t limit) {
    // Steps one character at a time. With limit 3 and two double-byte characters, the first step
    // gives 2 and the second would reach 4, so the result is 2. A lone lead byte at the end can
    // carry the count one past the text, hence the final min.
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t step = IsSjisLead(static_cast<std::uint8_t>(s[i])) ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return std::min(i, s.size());
}

} // namespace

RegPath SplitRegPath(std::string_view path) {
    path = UpToNul(path);
    RegPath p;
    // The digit is taken as a signed char, so a byte from 0x80 on gives a
    // handle below the root keys rather than above them.
    auto digit = static_cast<std::int32_t>(static_cast<signed char>(path.empty() ? 0 : path[0]));
    // For "2:\SOFTWARE\Vorda\Path" this gives 0x80000002 and the body SOFTWARE\Vorda\Path, which
    // splits into the key path SOFTWARE\Vorda and the value name Path. An empty path counts as
    // character 0 and gives 0x7FFFFFD0.
    p.root = 0x80000000u + static_cast<std::uint32_t>(digit - '0');
    p.body = path.size() > 3 ? std::string(path.substr(3)) : std::string();
    std::size_t last = FindLastBackslash(p.body);
    if (last == std::string::npos) {
        p.valueName = p.body;
        return p;
    }
    p.keyPath = std::string(SkipOneBackslash(std::string_view(p.body).substr(0, last)));
    p.valueName = p.body.substr(last + 1);
    return p;
}

int RegSetBinary(Engine& e, std::string path, const void* data, std::uint32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> value;
    // A null pointer stores an empty value, whatever the size says.
    if (bytes != nullptr)
        value.assign(bytes, bytes + size);
    return SetValue(e, path, kRegBinary, value);
}

int RegSetDword(Engine& e, std::string path, std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return SetValue(e, path, kRegDword, bytes);
}

int RegSetString(Engine& e, std::string path, const std::string& text) {
    std::string_view chars = UpToNul(text);
    std::vector<std::uint8_t> bytes(chars.begin(), chars.end());
    bytes.push_back(0);
    return SetValue(e, path, kRegSz, bytes);
}

int RegGetValue(Engine& e, std::string path, std::string& out, std::size_t capacity) {
    RegPath p = SplitRegPath(path);
    RegistryStore& store = e.host.Registry();
    if (!UntilDone(e, "RegOpenKeyExができません", [&] { return store.OpenKey(p.root, p.keyPath); }))
        return 0;
    // The store answers size and data at once, so the size query and the data
    // query are one call with their one box.
    std::optional<RegistryValue> value;
    if (!UntilDone(e, "RegQueryValueExができません", [&] {
            value = store.QueryValue(p.root, p.keyPath, p.valueName);
            return value.has_value();
        }))
        return 0;
    std::string_view data(reinterpret_cast<const char*>(value->data.data()), value->data.size());
    if (value->type == kRegSz || value->type == kRegExpandSz) {
        std::string_view text = UpToNul(data);
        // Keeps one byte free for the NUL of a C string; a capacity of 0 gives an empty text
        // instead of wrapping round.
        std::size_t room = capacity > 0 ? capacity - 1 : 0;
        out.assign(text.substr(0, WholeCharacters(text, room)));
    } else {
        out.assign(data.substr(0, std::min(data.size(), capacity)));
    }
    return 1;
}

int RegPathExists(Engine& e, std::string path) {
    RegPath p = SplitRegPath(path);
    RegistryStore& store = e.host.Registry();
    // The whole body is tried as a key first; only then is its last part looked up as a value in
    // the key before it.
    if (store.OpenKey(p.root, SkipOneBackslash(p.body)))
        return 1;
    if (!store.OpenKey(p.root, p.keyPath))
        return 0;
    return store.QueryValue(p.root, p.keyPath, p.valueName).has_value() ? 1 : 0;
}

int RegDeleteEntry(Engine& e, std::string path) {
    RegPath p = SplitRegPath(path);
    RegistryStore& store = e.host.Registry();
    std::string_view wholeKey = SkipOneBackslash(p.body);
    // A key wins over a value of the same name. This first probe shows no box, since a failure may
    // just mean that the body names a value.
    if (store.OpenKey(p.root, wholeKey)) {
        return UntilDone(e, "RegDeleteKeyができません",
                         [&] { return store.DeleteKey(p.root, wholeKey); })
                   ? 1
                   : 0;
    }
    if (!UntilDone(e, "RegOpenKeyExができません", [&] { return store.OpenKey(p.root, p.keyPath); }))
        return 0;
    if (!UntilDone(e, "RegDeleteValueができません",
                   [&] { return store.DeleteValue(p.root, p.keyPath, p.valueName); }))
        return 0;
    return 1;
}

} // namespace korva
