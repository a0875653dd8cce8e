/*
 * Turns a shortcut into a desktop entry file and deletes that file again. DesktopEntryText builds
 * the text, escaping each value on its way in, and LauncherFolder puts it under a name that IdFor
 * computes from the shortcut's path. Write and Remove share no record of what was made: they meet
 * only through IdFor, so a change to its result strands launchers already on disk.
 */
#include "platform/launchers.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace korva {

namespace fs = std::filesystem;

namespace {

// A value of a desktop entry: one line, with backslash escapes.
std::string EntryValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of an Exec line: always quoted, with the characters the
// format reserves inside quotes escaped, and % doubled (field codes).
std::string ExecArgument(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        // Adds the second sign before the original is copied below: 50% becomes 50%%.
        if (c == '%')
            out += '%';
        if (c == '\n' || c == '\r')
            c = ' ';
        out += c;
    }
    return out + "\"";
}

// Must give the same result in every run, since the value ends up in file names; the unsigned char
// keeps bytes above 127 independent of the platform's char sign.
std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace

std::string DesktopEntryText(const Launcher& l) {
    std::string exec = ExecArgument(l.program.string());
    for (const std::string& a : l.arguments)
        exec += " " + ExecArgument(a);
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + EntryValue(l.name) + "\n";
    if (!l.comment.empty())
        text += "Comment=" + EntryValue(l.comment) + "\n";
    // Exec is escaped twice, first as an argument and then as an entry value, so one backslash in
    // an argument ends up as four.
    text += "Exec=" + EntryValue(exec) + "\n";
    if (!l.workingDir.empty())
        text += "Path=" + EntryValue(l.workingDir.string()) + "\n";
    text += "Terminal=false\nCategories=Game;\n";
    text += "X-Korva-Shortcut=" + EntryValue(l.shortcut.string()) + "\n";
    return text;
}

std::string LauncherFolder::IdFor(const fs::path& shortcut) {
    // Readable from the shortcut's own name, unique by a hash of its path.
    std::string stem;
    for (char c : shortcut.stem().string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32), plain = true;
        // A run of other characters becomes one dash, and none leads: "My Game.lnk" gives
        // korva-my-game-, 16 hex digits and .desktop.
        if (plain)
            stem += c;
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(shortcut.lexically_normal().string())));
    return "korva-" + (stem.empty() ? std::string() : stem + "-") + hash + ".desktop";
}

bool LauncherFolder::Write(const Launcher& launcher) const {
    if (folder_.empty())
        return true;
    std::error_code ec;
    // An error here is not checked, because opening the temporary file then fails and reports it.
    fs::create_directories(folder_, ec);
    fs::path target = folder_ / IdFor(launcher.shortcut);
    fs::path temp = target;
    temp += ".korva-tmp";
    ::unlink(temp.c_str());
    // O_EXCL insists on a new file, so a leftover from an interrupted run has to be unlinked
    // first.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::string text = DesktopEntryText(launcher);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The close comes first in the expression so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        fs::rename(temp, target, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

void LauncherFolder::Remove(const fs::path& shortcut) const {
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::remove(folder_ / IdFor(shortcut), ec);
}

} // namespace korva
