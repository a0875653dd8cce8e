// Freedesktop launchers: one .desktop file per shortcut of the emulated Start
// Menu, in the user's applications folder, so an installed game appears in
// the desktop's menu. The launcher starts the shortcut's program directly
// (its Exec line quotes every argument; no shell is involved).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korva {

struct Launcher {
    std::string name;    // UTF-8, shown in the menu
    std::string comment; // UTF-8
    std::filesystem::path program;
    std::vector<std::string> arguments; // UTF-8
    std::filesystem::path workingDir;   // empty = none
    std::filesystem::path shortcut;     // the .lnk file it stands for
};

class LauncherFolder {
  public:
    // An empty folder writes nothing: launchers are then only counted as
    // made (a host without a desktop menu).
    explicit LauncherFolder(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

    const std::filesystem::path& Folder() const { return folder_; }
    // The file name a shortcut's launcher has: derived from the shortcut's
    // host path, so the same shortcut always maps to the same launcher.
    static std::string IdFor(const std::filesystem::path& shortcut);
    // Written through a temporary name and renamed into place.
    bool Write(const Launcher& launcher) const;
    // Removes the launcher of a shortcut, when there is one.
    void Remove(const std::filesystem::path& shortcut) const;

  private:
    std::filesystem::path folder_;
};

// The text of a launcher file.
std::string DesktopEntryText(const Launcher& launcher);

} // namespace korva
