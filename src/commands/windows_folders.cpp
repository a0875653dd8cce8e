/*
 * Holds the fixed paths of the emulated Windows folder, looks up special folders by number, and
 * turns Windows paths into host paths to make or compare folders. The lookup only returns a path
 * and creates nothing; a caller that wants to put something there calls EnsureFolder first.
 * EnsureFolder and InStartMenu both go through the engine's file namespace, so neither builds a
 * host path itself.
 */
#include "commands/windows_folders.h"

#include "core/engine.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"

#include <filesystem>

namespace korva {

// A const at namespace scope is private to its file by default. The extern declarations in the
// header give these external linkage, so the header must stay included here.
const char* const kWindowsDir = "C:\\WINDOWS";
const char* const kSystemDir = "C:\\WINDOWS\\SYSTEM";
const char* const kTempDir = "C:\\WINDOWS\\TEMP\\";
const char* const kWinIniPath = "C:\\WINDOWS\\WIN.INI";
const char* const kStartMenuDir = "C:\\WINDOWS\\Start Menu";
const char* const kProgramsDir = "C:\\WINDOWS\\Start Menu\\Programs";

namespace {

// Several numbers may share one path, as the common folders do with the user's own on a
// single-user system.
struct SpecialFolder {
    std::int32_t csidl;
    const char* path;
};

// The special folders of a single-user Windows 9x system.
constexpr SpecialFolder kSpecialFolders[] = {
    {0x00, "C:\\WINDOWS\\Desktop"},                       // desktop
    {0x02, "C:\\WINDOWS\\Start Menu\\Programs"},          // programs
    {0x05, "C:\\My Documents"},                           // personal
    {0x06, "C:\\WINDOWS\\Favorites"},                     // favorites
    {0x07, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp"}, // startup
    {0x08, "C:\\WINDOWS\\Recent"},                        // recent
    {0x09, "C:\\WINDOWS\\SendTo"},                        // send to
    {0x0B, "C:\\WINDOWS\\Start Menu"},                    // start menu
    {0x10, "C:\\WINDOWS\\Desktop"},                       // desktop folder
    {0x13, "C:\\WINDOWS\\NetHood"},                       // network neighbourhood
    {0x14, "C:\\WINDOWS\\FONTS"},                         // fonts
    {0x15, "C:\\WINDOWS\\ShellNew"},                      // templates
    {0x16, "C:\\WINDOWS\\Start Menu"},                    // common start menu
    {0x17, "C:\\WINDOWS\\Start Menu\\Programs"},          // common programs
    {0x18, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp"}, // common startup
    {0x19, "C:\\WINDOWS\\Desktop"},                       // common desktop
    {0x1A, "C:\\WINDOWS\\Application Data"},              // application data
    {0x1B, "C:\\WINDOWS\\PrintHood"},                     // printers' links
    {0x20, "C:\\WINDOWS\\Temporary Internet Files"},      // internet cache
    {0x21, "C:\\WINDOWS\\Cookies"},                       // cookies
    {0x22, "C:\\WINDOWS\\History"},                       // history
    {0x24, "C:\\WINDOWS"},                                // windows
    {0x25, "C:\\WINDOWS\\SYSTEM"},                        // system
    {0x26, "C:\\Program Files"},                          // program files
    {0x2B, "C:\\Program Files\\Common Files"},            // common files
};

} // namespace

std::optional<std::string> SpecialFolderPath(std::int32_t csidl) {
    for (const SpecialFolder& f : kSpecialFolders)
        if (f.csidl == csidl)
            return std::string(f.path);
    return std::nullopt;
}

// Walks the path and makes each prefix that is missing, parents first. For "C:\WINDOWS\TEMP" it
// tries "C:\WINDOWS" at the second backslash and the whole path at the end; "C:" is too short to
// count as a folder.
bool EnsureFolder(Engine& e, const std::string& winPath) {
    FileNamespace& files = e.host.Files();
    std::string partial;
    // The loop runs one step past the last character, because the last component has no backslash
    // after it to trigger its creation.
    for (std::size_t i = 0; i <= winPath.size(); ++i) {
        bool end = i == winPath.size();
        auto c = end ? 0 : static_cast<std::uint8_t>(winPath[i]);
        // The second byte of a Shift-JIS character can be 0x5C, the code of the backslash. Copying
        // both bytes at once keeps such a character from being split into two folders.
        if (!end && IsSjisLead(c) && i + 1 < winPath.size()) {
            partial += winPath[i];
            partial += winPath[++i];
            continue;
        }
        if (end || c == '\\') {
            // Each component from the first below the drive's root.
            if (partial.size() > 3 && !files.Exists(partial))
                files.CreateDirectory(partial);
            if (end)
                break;
        }
        partial += winPath[i];
    }
    // Creation results are not looked at above; this check alone decides the answer, so a folder
    // that was already there also counts. The error_code form reports false instead of throwing.
    auto host = files.ToHost(winPath, false);
    std::error_code ec;
    return host && std::filesystem::is_directory(*host, ec);
}

bool InStartMenu(Engine& e, const std::string& winPath) {
    FileNamespace& files = e.host.Files();
    auto menu = files.ToHost(kStartMenuDir, false);
    auto path = files.ToHost(winPath, true);
    if (!menu || !path)
        return false;
    auto m = menu->lexically_normal();
    auto p = path->lexically_normal();
    auto mi = m.begin();
    auto pi = p.begin();
    // Whole components are compared, not characters, so a sibling such as "Start Menu2" does not
    // pass as lying inside "Start Menu".
    for (; mi != m.end(); ++mi, ++pi) {
        if (mi->empty())
            continue;
        if (pi == p.end() || *mi != *pi)
            return false;
    }
    // Something must be left over below the menu folder, so the Start Menu itself gives false.
    return pi != p.end();
}

} // namespace korva
