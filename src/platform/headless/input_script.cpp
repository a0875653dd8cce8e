/*
 * Turns timed input lines into a flat list of events. ParseInputScript cuts the comment off a
 * line, splits the rest on whitespace and hands the fields to ParseLine, which converts numbers,
 * key names and button names through the helpers above it and appends one to three events. The
 * growing list is the only result carried from line to line, and the first line that does not read
 * discards it.
 */
#include "platform/headless/input_script.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace korva {

namespace {

constexpr std::uint32_t kReleaseAfterMs = 50;

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads the whole token or fails: trailing characters, overflow, or a minus sign for an unsigned
// type give false. `out` may be written even then ("12a" leaves 12), so use it only on true.
template <typename T> bool Number(const std::string& s, T& out) {
    int base = 10;
    std::string_view digits = s;
    // from_chars takes no 0x prefix, so it is cut here; a bare "0x" stays in base 10 and fails at
    // the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
    return ec == std::errc() && end == digits.data() + digits.size();
}

// A lone digit names its key (0x30 to 0x39), not the code 0 to 9.
bool VirtualKey(const std::string& token, int& vk) {
    const std::string name = Upper(token);
    // Must run before Number, which would read "5" as code 5 instead of 0x35; "05" still gives
    // code 5.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        vk = name[0];
        return true;
    }
    if (Number(token, vk))
        return vk >= 0 && vk <= 255;
    struct Named {
        const char* name;
        int vk;
    };
    static const Named kNames[] = {
        {"RETURN", 0x0D},  {"SPACE", 0x20}, {"ESCAPE", 0x1B}, {"TAB", 0x09},  {"SHIFT", 0x10},
        {"CONTROL", 0x11}, {"UP", 0x26},    {"DOWN", 0x28},   {"LEFT", 0x25}, {"RIGHT", 0x27}};
    for (const Named& n : kNames)
        if (name == n.name) {
            vk = n.vk;
            return true;
        }
    int n = 0;
    if (name.size() > 1 && name[0] == 'F' && Number(name.substr(1), n) && n >= 1 && n <= 12) {
        // The codes run on from 0x70: F5 gives 0x70 + 5 - 1 = 0x74.
        vk = 0x70 + n - 1;
        return true;
    }
    if (name.size() == 7 && name.starts_with("NUMPAD") &&
        std::isdigit(static_cast<unsigned char>(name[6]))) {
        vk = 0x60 + (name[6] - '0');
        return true;
    }
    return false;
}

bool Button(const std::string& token, int& vk) {
    const std::string name = Upper(token);
    if (name == "LEFT")
        vk = 1;
    else if (name == "RIGHT")
        vk = 2;
    else if (name == "MIDDLE")
        vk = 4;
    else
        return false;
    return true;
}

InputEvent Event(std::uint32_t at, InputEvent::Kind kind, int key = 0, int x = 0, int y = 0) {
    InputEvent e;
    e.at = at;
    e.kind = kind;
    e.key = key;
    e.x = x;
    e.y = y;
    return e;
}

// One line's events; false when it does not read.
bool ParseLine(const std::vector<std::string>& f, std::vector<InputEvent>& out) {
    // Each branch checks its whole line before appending, so a false return leaves `out`
    // unchanged.
    std::uint32_t at = 0;
    if (f.size() < 2 || !Number(f[0], at))
        return false;
    const std::string kind = Upper(f[1]);
    using K = InputEvent::Kind;
    if (kind == "KEY" || kind == "KEYDOWN" || kind == "KEYUP") {
        int vk = 0;
        if (f.size() != 3 || !VirtualKey(f[2], vk))
            return false;
        if (kind != "KEYUP")
            out.push_back(Event(at, K::KeyDown, vk));
        // The list is not sorted by time: "100 key A" then "120 key B" gives 100, 150, 120, 170.
        if (kind != "KEYDOWN")
            out.push_back(Event(kind == "KEY" ? at + kReleaseAfterMs : at, K::KeyUp, vk));
        return true;
    }
    if (kind == "CLICK" || kind == "DOWN" || kind == "UP" || kind == "MOVE") {
        int x = 0, y = 0, button = 1;
        const std::size_t fields = kind == "MOVE" ? 4 : f.size();
        // The size tests come first so that no missing field is indexed. Without a fifth field
        // `button` stays 1, the left one.
        if (f.size() < 4 || f.size() > (kind == "MOVE" ? 4u : 5u) || !Number(f[2], x) ||
            !Number(f[3], y) || (fields == 5 && !Button(f[4], button)))
            return false;
        // Button events are built with x and y 0, so the position travels in a move just ahead of
        // them.
        out.push_back(Event(at, K::MouseMove, 0, x, y));
        if (kind == "CLICK" || kind == "DOWN")
            out.push_back(Event(at, K::ButtonDown, button));
        if (kind == "CLICK" || kind == "UP")
            out.push_back(Event(kind == "CLICK" ? at + kReleaseAfterMs : at, K::ButtonUp, button));
        return true;
    }
    if (kind == "WHEEL") {
        int delta = 0, x = 0, y = 0;
        // Four fields are refused, since X would lack its Y. The delta may be negative and travels
        // in the event's key field.
        if ((f.size() != 3 && f.size() != 5) || !Number(f[2], delta))
            return false;
        if (f.size() == 5) {
            if (!Number(f[3], x) || !Number(f[4], y))
                return false;
            out.push_back(Event(at, K::MouseMove, 0, x, y));
        }
        out.push_back(Event(at, K::Wheel, delta));
        return true;
    }
    return false;
}

} // namespace

std::optional<std::vector<InputEvent>> ParseInputScript(std::string_view text, std::string& error) {
    std::vector<InputEvent> events;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts blank and comment lines too, so `error` gives the line's real place in the text,
        // from 1.
        ++number;
        if (std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (fields.empty())
            continue;
        if (!ParseLine(fields, events)) {
            error = "line " + std::to_string(number) + ": " + line;
            return std::nullopt;
        }
    }
    return events;
}

} // namespace korva
