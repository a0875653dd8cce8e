// Desktop services of installer scripts: the folder dialog (template 116),
// Program Manager commands handled as later shells do (a group is a folder
// under the emulated Start Menu's Programs folder, an item a shortcut in
// it), and shell shortcut files. Shortcuts in the Start Menu also get a
// freedesktop launcher, so the installed game appears in the desktop's menu;
// removing the shortcut or its group removes the launcher too.
#pragma once

#include <string>

namespace korva {

struct Engine;
struct ShellLink;

// The folder dialog is RunDirDialog (core/dialog.h).

// One or more Program Manager commands ("[CreateGroup(name)][AddItem(...)]").
// 1 when every command was carried out, else 0.
int ProgmanExecute(Engine& e, const std::string& command);

// A shortcut to `target` at `link`, described "Shortcut to " + the target's
// file name, working in the target's folder. 1 saved, 0 failed.
int MakeShortcut(Engine& e, const std::string& target, const std::string& link);
int CreateShellLink(Engine& e, const std::string& link, const std::string& description,
                    const std::string& target, const std::string& workingDir);

// Writes the shortcut file (through a temporary name), and its launcher when
// it lies in the Start Menu. 1/0.
int SaveShortcut(Engine& e, const std::string& linkPath, const ShellLink& link);
// What deleting a file of the Start Menu also removes: its launcher. Called
// before the file itself goes.
void ForgetShortcut(Engine& e, const std::string& winPath);

} // namespace korva
