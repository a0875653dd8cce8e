// The engine's menus: the window menu (MenuTable slot 0, from resource 104)
// and the popup menus scripts build into the main window's bar. Handles are
// the values MenuTable holds; each call fails as the system's menu calls do
// (an unknown handle, a position past the last item), so the commands can
// ask Retry/Cancel.
#pragma once

#include "core/display_records.h"
#include "platform/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

struct Engine;

// Builds menu resource 104 and returns its handle.
MenuHandle LoadWindowMenu(Engine& e);
MenuHandle CreatePopupMenu(Engine& e);
bool IsMenu(const Engine& e, MenuHandle menu);
// Inserts before position `pos` (a position at or past the end appends).
bool InsertMenuItem(Engine& e, MenuHandle menu, int pos, const MenuItem& item);
// Deletes the item at `pos`; a popup item's menu is destroyed with it.
bool DeleteMenuItem(Engine& e, MenuHandle menu, int pos);
// Removes the item that opens `popup` without destroying that menu.
bool RemovePopupItem(Engine& e, MenuHandle menu, MenuHandle popup);
bool DestroyMenu(Engine& e, MenuHandle menu);
// The item's previous check or enable state, -1 when there is no such item.
int CheckMenuItem(Engine& e, MenuHandle menu, int pos, std::uint32_t flags);
int EnableMenuItem(Engine& e, MenuHandle menu, int pos, std::uint32_t flags);
// The popup menu at position `pos`, 0 when the item opens none.
MenuHandle GetSubMenu(const Engine& e, MenuHandle menu, int pos);
int MenuItemCount(const Engine& e, MenuHandle menu);
const Menu* FindMenu(const Engine& e, MenuHandle menu);

// The menu slot n, or nullptr (logged once) outside 0 to 255.
MenuHandle* MenuSlot(Engine& e, int slot);

// The main window's bar as the host shows it, from MenuTable slot 0.
std::vector<MenuBarItem> BuildMenuBar(const Engine& e);
// Redraws the bar (DrawMenuBar), then measures it again.
void DrawMenuBar(Engine& e);
// Shows the bar as last drawn with its popups as they are now (a popup's
// change shows without a redraw of the bar).
void ShowMenuBar(Engine& e);

} // namespace korva
