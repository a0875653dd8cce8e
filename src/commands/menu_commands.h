// The menu commands: script menus built into the main window's bar, their
// items raising the menu event with their command ids; each failed menu call
// asks Retry/Cancel.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

// Makes the menu slot a popup menu when it is empty. False when the slot is
// outside the table (logged) or the program is ending.
bool EnsurePopupMenu(Engine& e, int slot);
// Inserts an item (flags plus MF_BYPOSITION) at `pos` of the menu in `slot`,
// with the Retry/Cancel box "InsertMenuに失敗しました". 0, or -1 after Cancel.
int InsertMenuChecked(Engine& e, int slot, int pos, std::uint32_t flags, std::uint32_t id,
                      const std::string& text, std::uintptr_t popup, int bitmapSurface);

void FillMenuCommands(Engine& e);

} // namespace korva
