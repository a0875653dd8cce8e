/*
 * Changes one key of the emulated win.ini by rebuilding the whole text in memory.
 * WriteProfileString makes the folder, reads what is there up to kMaxWinIniBytes, passes the text
 * to IniSetValue and puts the result in place through a replacement that is committed only after a
 * full write. IniSetValue goes over the split lines twice: first to find the key or the end of its
 * section, then to copy the lines and put in the entry.
 */
#include "commands/win_ini.h"

#include "commands/windows_folders.h"
#include "core/engine.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"

#include <algorithm>
#include <vector>

namespace korva {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Both views point into the text given to SplitLines, so that text must outlive the lines. Joined
// in order, they give it back byte for byte.
struct Line {
    std::string_view text; // without its line end
    std::string_view end;  // "\r\n", "\n" or ""
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        // For "a=1\r\n" nl is 4 and cut is 3, so the text is "a=1" and the end "\r\n". The nl > 0
        // test keeps a leading "\n" from reading before the view.
        std::size_t cut = nl > 0 && text[nl - 1] == '\r' ? nl - 1 : nl;
        lines.push_back({text.substr(0, cut), text.substr(cut, nl + 1 - cut)});
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// The section name of a "[name]" line, or none.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

// A line without '=' never matches. Blanks around the name don't count, so " Device = x" matches
// the key "device", while ";device=x" has the name ";device" and does not.
bool IsKeyLine(std::string_view line, std::string_view key) {
    std::size_t eq = line.find('=');
    return eq != std::string_view::npos && SjisEqualNoCase(Trim(line.substr(0, eq)), key);
}

} // namespace

std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    constexpr std::size_t kNone = std::string::npos;
    std::vector<Line> lines = SplitLines(text);
    std::size_t keyLine = kNone;    // the key's first line in the section
    std::size_t sectionEnd = kNone; // the section's last line that is not blank
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionName(lines[i].text, name)) {
            inSection = SjisEqualNoCase(name, section);
            if (inSection)
                sectionEnd = i;
            continue;
        }
        if (!inSection)
            continue;
        // Only the first match is replaced; later duplicates are copied unchanged.
        if (keyLine == kNone && IsKeyLine(lines[i].text, key))
            keyLine = i;
        // Blank lines don't move the end, so a new key goes right below the last filled line and
        // the gap before the next section stays. If the section name occurs twice, the later one
        // gets the new key.
        if (!Trim(lines[i].text).empty())
            sectionEnd = i;
    }
    std::string entry = std::string(key) + "=" + std::string(value);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i == keyLine ? std::string_view(entry) : lines[i].text;
        out += lines[i].end;
        if (i == sectionEnd && keyLine == kNone) {
            // The file's last line may lack a line end; without this the entry would be joined to
            // it.
            if (lines[i].end.empty())
                out += "\r\n";
            out += entry + "\r\n";
        }
    }
    if (sectionEnd == kNone) {
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        out += "[" + std::string(section) + "]\r\n" + entry + "\r\n";
    }
    return out;
}

bool WriteProfileString(Engine& e, const std::string& section, const std::string& key,
                        const std::string& value) {
    FileNamespace& files = e.host.Files();
    if (!EnsureFolder(e, kWindowsDir))
        return false;
    std::string text;
    if (HostFile in = files.OpenRead(kWinIniPath); in.IsOpen()) {
        std::int64_t size = in.Size();
        text.resize(static_cast<std::size_t>(
            std::min<std::int64_t>(std::max<std::int64_t>(size, 0), kMaxWinIniBytes)));
        std::uint32_t read = 0;
        if (!in.Read(text.data(), static_cast<std::uint32_t>(text.size()), read))
            return false; // an unreadable file is left as it is
        text.resize(read);
        // The read stopped at the limit, probably inside a line, so the text is cut back to just
        // after its last line feed.
        if (size > static_cast<std::int64_t>(kMaxWinIniBytes)) {
            std::size_t nl = text.rfind('\n');
            text.resize(nl == std::string::npos ? 0 : nl + 1);
        }
        // A NUL has no place in the text; what follows it is not kept.
        if (std::size_t nul = text.find('\0'); nul != std::string::npos)
            text.resize(nul);
    }
    std::string updated = IniSetValue(text, section, key, value);
    ReplacementFile out = files.CreateReplacement(kWinIniPath);
    if (!out.IsOpen())
        return false;
    std::uint32_t written = 0;
    // A short write counts as a failure too, so a truncated text is never committed.
    if (!out.File().Write(updated.data(), static_cast<std::uint32_t>(updated.size()), written) ||
        written != updated.size()) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

} // namespace korva
