/*
 * Parses bracketed Program Manager commands and carries them out as folder and shortcut operations
 * under the Programs folder, keeping desktop launchers in step with the shortcuts. ProgmanExecute
 * parses the whole text first, then runs the commands in order through a ProgmanSession, whose
 * current group lives in the engine and so carries over to the next call. AddItem and the direct
 * shortcut functions build a ShellLink and meet in SaveShortcut, which commits the link file
 * before it considers a launcher. Deletion goes the other way round: ForgetShortcut drops the
 * launcher first, then the file goes. Paths stay Windows paths in Shift-JIS until ToHost maps
 * them.
 */
#include "commands/desktop_integration.h"

#include "commands/windows_folders.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/sjis_text.h"
#include "files/string_helpers.h"
#include "platform/command_line.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "platform/launchers.h"
#include "platform/shell_link.h"
#include "platform/sjis.h"

#include <filesystem>
#include <vector>

namespace korva {

namespace fs = std::filesystem;

namespace {

// --- Program Manager commands ------------------------------------------------

struct DdeCommand {
    // Cut at the first NUL and stripped of trailing blanks by the parser; compared without regard
    // to case.
    std::string name;
    // Positional: an argument left empty between two commas keeps its place, so later indexes
    // still hold.
    std::vector<std::string> args;
};

// "[Name(arg, "quoted arg", ...)]" repeated; double-byte characters are
// taken whole, so a trail byte never ends an argument. False on a syntax
// error.
bool ParseDdeCommands(const std::string& text, std::vector<DdeCommand>& out) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
    };
    // Blank text passes as valid with no commands; ProgmanExecute turns that into a failure. On a
    // syntax error, commands already parsed stay in out, so a caller must check the result before
    // using them.
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        if (text[i++] != '[')
            return false;
        DdeCommand cmd;
        while (i < text.size() && text[i] != '(' && text[i] != ']')
            cmd.name += text[i++];
        cmd.name = std::string(cmd.name.c_str());
        while (!cmd.name.empty() && cmd.name.back() == ' ')
            cmd.name.pop_back();
        // The list is optional: [Reload] yields no arguments, while [Reload()] yields one empty
        // argument, because the closing parenthesis always stores what was gathered.
        if (i < text.size() && text[i] == '(') {
            ++i;
            std::string arg;
            bool quoted = false, closed = false;
            while (i < text.size()) {
                auto c = static_cast<std::uint8_t>(text[i]);
                // A lead byte that is the very last byte has no partner and falls through as an
                // ordinary character, which keeps the read inside the text.
                if (IsSjisLead(c) && i + 1 < text.size()) {
                    arg += text[i++];
                    arg += text[i++];
                    continue;
                }
                ++i;
                // Quotes toggle and are dropped, so a comma or parenthesis between them is plain
                // text: ("a,b",c) gives a,b and c.
                if (c == '"') {
                    quoted = !quoted;
                } else if (!quoted && c == ',') {
                    cmd.args.push_back(arg);
                    arg.clear();
                } else if (!quoted && c == ')') {
                    cmd.args.push_back(arg);
                    closed = true;
                    break;
                } else {
                    arg += static_cast<char>(c);
                }
            }
            // Also reached when a quote is left open, since the closing parenthesis then counts as
            // text.
            if (!closed)
                return false;
        }
        skipBlanks();
        if (i >= text.size() || text[i++] != ']')
            return false;
        // The quotes are already gone here, so blanks just inside them are trimmed too: " My Game
        // " becomes My Game.
        for (std::string& a : cmd.args) {
            while (!a.empty() && a.front() == ' ')
                a.erase(a.begin());
            while (!a.empty() && a.back() == ' ')
                a.pop_back();
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

// A group or item name becomes one file name: no folder separators, no
// characters a file name cannot hold, not "." or "..".
bool ValidName(const std::string& name) {
    // Rejects any name made of dots alone, which would otherwise let a group path mean the
    // Programs folder itself or its parent. DeleteGroup removes a whole tree, so this check must
    // come before the path is built.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<std::uint8_t>(name[i]);
        // The trail byte may equal a backslash (0x83 0x5C is one character), so it is skipped
        // rather than tested as a separator.
        if (IsSjisLead(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c < 0x20 ||
            std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

// Expects a group that has passed ValidName; nothing is checked here.
std::string GroupPath(const std::string& group) {
    return std::string(kProgramsDir) + "\\" + group;
}

// The file name of a path, and its base name without the extension.
std::string FileNameOf(const std::string& path) {
    // C:\GAME\PLAY.EXE gives PLAY.EXE. Without a backslash the drive prefix is still in front, so
    // C:PLAY.EXE needs the second cut below.
    std::size_t cut = FindLastBackslash(path);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() >= 2 && name[1] == ':')
        name = name.substr(2);
    return name;
}

// Cuts at the last dot: a.b.exe gives a.b, and a name without a dot comes back whole. A name such
// as .exe gives an empty stem, which AddItem then refuses through ValidName.
std::string StemOf(const std::string& fileName) {
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        if (IsSjisLead(static_cast<std::uint8_t>(fileName[i])))
            ++i;
        else if (fileName[i] == '.')
            dot = i;
    }
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string FolderOf(const std::string& path) {
    std::size_t cut = FindLastBackslash(path);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Removes a folder and everything in it; links are removed, never followed.
bool RemoveTree(Engine& e, const std::string& folder) {
    // One failed entry does not stop the rest: each call stands before "&& ok", so it runs even
    // after ok has turned false, and the failure still reaches the result.
    FileNamespace& files = e.host.Files();
    bool ok = true;
    for (const FindData& d : files.List(folder + "\\*.*")) {
        if (d.fileName == "." || d.fileName == "..")
            continue;
        std::string path = folder + "\\" + d.fileName;
        auto host = files.ToHost(path, false);
        std::error_code ec;
        // symlink_status looks at the entry itself, so a link to a folder takes the file branch
        // and its target's contents are left alone.
        if (host && fs::is_directory(fs::symlink_status(*host, ec))) {
            ok = RemoveTree(e, path) && ok;
        } else {
            // Must precede RemoveFile, as the launcher is found through the path of the shortcut
            // about to go.
            ForgetShortcut(e, path);
            ok = files.RemoveFile(path) && ok;
        }
    }
    return files.RemoveDirectory(folder) && ok;
}

// Lives for one ProgmanExecute call. Run returns false for an unknown command or a failed one,
// which ends the batch.
struct ProgmanSession {
    Engine& e;
    std::string& group; // the group the item commands act on, kept between calls

    bool Run(const DdeCommand& c) {
        FileNamespace& files = e.host.Files();
        // A missing argument reads as empty, which ValidName refuses, so the commands below need
        // no count check of their own.
        auto arg = [&](std::size_t n) { return n < c.args.size() ? c.args[n] : std::string(); };
        if (SjisEqualNoCase(c.name, "CreateGroup")) {
            if (!ValidName(arg(0)) || !EnsureFolder(e, GroupPath(arg(0))))
                return false;
            // Set after the folder is there, so a failed CreateGroup leaves the previous group
            // current.
            group = arg(0);
            return true;
        }
        if (SjisEqualNoCase(c.name, "ShowGroup")) {
            if (!ValidName(arg(0)) || !files.Exists(GroupPath(arg(0))))
                return false;
            group = arg(0);
            return true;
        }
        if (SjisEqualNoCase(c.name, "DeleteGroup")) {
            if (!ValidName(arg(0)) || !files.Exists(GroupPath(arg(0))))
                return false;
            // Clears the current group before its folder goes, so later item commands fail until
            // another group is created or shown. The comparison ignores case, like the command
            // names.
            if (SjisEqualNoCase(group, arg(0)))
                group.clear();
            return RemoveTree(e, GroupPath(arg(0)));
        }
        if (SjisEqualNoCase(c.name, "AddItem"))
            return AddItem(c);
        if (SjisEqualNoCase(c.name, "DeleteItem") || SjisEqualNoCase(c.name, "ReplaceItem")) {
            if (group.empty() || !ValidName(arg(0)))
                return false;
            std::string link = GroupPath(group) + "\\" + arg(0) + ".lnk";
            ForgetShortcut(e, link);
            // ReplaceItem succeeds even when there was no old item to remove; DeleteItem does not.
            // The removal is tried first in both cases.
            return files.RemoveFile(link) || SjisEqualNoCase(c.name, "ReplaceItem");
        }
        // Commands about the Program Manager's own window have nothing to do.
        return SjisEqualNoCase(c.name, "Reload") || SjisEqualNoCase(c.name, "ExitProgman");
    }

    // An unquoted program path may hold blanks: as when the system starts
    // such a line, the shortest prefix up to a blank that names an existing
    // file is the program, the rest its arguments.
    std::vector<std::string> SplitItemCommandLine(const std::string& line) {
        if (!line.empty() && line[0] != '"') {
            // For C:\My Game\play.exe /s the first prefix, C:\My, is no file; the second, C:\My
            // Game\play.exe, is, and /s is left as the arguments.
            for (std::size_t blank = line.find(' '); blank != std::string::npos;
                 blank = line.find(' ', blank + 1)) {
                std::string program = line.substr(0, blank);
                auto host = e.host.Files().ToHost(program, false);
                std::error_code ec;
                if (host && fs::is_regular_file(*host, ec)) {
                    // The x stands in for the program so that the splitter sees a full command
                    // line; its slot is then overwritten with the real path, blanks intact.
                    std::vector<std::string> argv = SplitCommandLine("x " + line.substr(blank + 1));
                    argv[0] = program;
                    return argv;
                }
            }
            if (auto host = e.host.Files().ToHost(line, false))
                return {line};
        }
        return SplitCommandLine(line);
    }

    // AddItem(command line, name, icon path, icon index, x, y, folder, ...).
    bool AddItem(const DdeCommand& c) {
        if (group.empty() || c.args.empty())
            return false;
        std::vector<std::string> argv = SplitItemCommandLine(c.args[0]);
        if (argv.empty() || argv[0].empty())
            return false;
        ShellLink link;
        link.target = argv[0];
        for (std::size_t i = 1; i < argv.size(); ++i) {
            if (i > 1)
                link.arguments += ' ';
            link.arguments += argv[i];
        }
        // The name serves as both file name and description. Without one, the program's stem is
        // used: C:\GAME\PLAY.EXE is listed as PLAY.
        std::string name =
            c.args.size() > 1 && !c.args[1].empty() ? c.args[1] : StemOf(FileNameOf(argv[0]));
        if (!ValidName(name))
            return false;
        link.description = name;
        if (c.args.size() > 2)
            link.iconLocation = c.args[2];
        // Text that is not a number gives index 0.
        if (c.args.size() > 3)
            link.iconIndex = std::atoi(c.args[3].c_str());
        // Arguments 4 and 5, the position, are passed over, as a shortcut in a folder has no use
        // for them.
        link.workingDir = c.args.size() > 6 && !c.args[6].empty() ? c.args[6] : FolderOf(argv[0]);
        return SaveShortcut(e, GroupPath(group) + "\\" + name + ".lnk", link) != 0;
    }
};

} // namespace

// --- Program Manager -----------------------------------------------------------

int ProgmanExecute(Engine& e, const std::string& command) {
    std::vector<DdeCommand> commands;
    // Parsing everything before running anything means a syntax error in the last command leaves
    // the first ones undone too. A command that fails while running is different: those before it
    // stay carried out.
    if (!ParseDdeCommands(command, commands) || commands.empty())
        return 0;
    ProgmanSession session{e, e.progmanGroup};
    for (const DdeCommand& c : commands)
        if (!session.Run(c))
            return 0;
    return 1;
}

// --- Shortcuts -----------------------------------------------------------------

int SaveShortcut(Engine& e, const std::string& linkPath, const ShellLink& link) {
    FileNamespace& files = e.host.Files();
    std::vector<std::uint8_t> bytes = WriteShellLink(link);
    ReplacementFile out = files.CreateReplacement(linkPath);
    if (!out.IsOpen())
        return 0;
    std::uint32_t written = 0;
    // A short write counts as a failure, and the temporary file is dropped, so an existing
    // shortcut of that name is not replaced by a partial one.
    if (!out.File().Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), written) ||
        written != bytes.size()) {
        out.Discard();
        return 0;
    }
    if (!out.Commit())
        return 0;
    // From here on the shortcut is saved, so the result is 1 whatever becomes of the launcher.
    if (!InStartMenu(e, linkPath))
        return 1;
    // The launcher starts the target directly; a target outside the drives
    // gets none (the shortcut itself stays).
    auto shortcut = files.ToHost(linkPath, false);
    auto program = files.ToHost(link.target, false);
    if (!shortcut || !program)
        return 1;
    Launcher launcher;
    // Named after the link file, not the description, so the menu entry matches the shortcut.
    // Launcher text is UTF-8, hence the conversions.
    launcher.name = Cp932ToUtf8(StemOf(FileNameOf(linkPath)));
    launcher.comment = Cp932ToUtf8(link.description);
    launcher.program = *program;
    // The leading x takes the program's slot and is erased after the loop: /s /q splits into x,
    // /s, /q and leaves /s and /q.
    for (const std::string& a : SplitCommandLine("x " + link.arguments))
        launcher.arguments.push_back(Cp932ToUtf8(a));
    launcher.arguments.erase(launcher.arguments.begin());
    if (auto dir = files.ToHost(link.workingDir, false))
        launcher.workingDir = *dir;
    // The same host path that ForgetShortcut later passes to Remove.
    launcher.shortcut = *shortcut;
    e.host.Launchers().Write(launcher);
    return 1;
}

// Paths outside the Start Menu are ignored, so it may be called for any file about to be deleted.
void ForgetShortcut(Engine& e, const std::string& winPath) {
    if (!InStartMenu(e, winPath))
        return;
    if (auto host = e.host.Files().ToHost(winPath, false))
        e.host.Launchers().Remove(*host);
}

// Arguments and icon keep the defaults of ShellLink.
int CreateShellLink(Engine& e, const std::string& link, const std::string& description,
                    const std::string& target, const std::string& workingDir) {
    ShellLink l;
    l.target = target;
    l.description = description;
    l.workingDir = workingDir;
    return SaveShortcut(e, link, l);
}

int MakeShortcut(Engine& e, const std::string& target, const std::string& link) {
    // Drive, folder, base name and extension of the target.
    std::string fileName = FileNameOf(target);
    std::string description = Sjis("Shortcut to ") + fileName;
    description.resize(SjisPrefixLength(description, 255));
    std::string workingDir = FolderOf(target);
    // C:PLAY.EXE has no folder part, so the bare drive C: becomes the working directory.
    if (workingDir.empty() && target.size() >= 2 && target[1] == ':')
        workingDir = target.substr(0, 2);
    return CreateShellLink(e, link, description, target, workingDir);
}

} // namespace korva
