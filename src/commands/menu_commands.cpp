#include "commands/menu_commands.h"

#include "commands/command_conventions.h"
#include "core/engine.h"
#include "core/menus.h"
#include "core/operands.h"
#include "core/sjis_text.h"

namespace korva {

namespace {

// The shared buffer the menu item texts expand into.
constexpr int kMenuTextBuffer = 1;

// A popup menu changes on screen at once; the bar's own items wait for the
// bar's redraw.
void ShowChange(Engine& e, int slot) {
    if (slot != 0)
        ShowMenuBar(e);
}

int CmdMenuInsert(Engine& e) {
    e.scriptIP += 4;
    std::int32_t m = EvalInt(e);
    std::int32_t pos = EvalInt(e);
    auto flags = static_cast<std::uint32_t>(EvalInt(e));
    auto id = static_cast<std::uint32_t>(EvalInt(e));
    std::string text = ExpandIntoSharedBuffer(e, kMenuTextBuffer, GetStrOperand(e));
    if (!EnsurePopupMenu(e, m))
        return e.app.closingFlag ? -1 : 0;
    // A popup item made this way names its menu by the id, as the system takes it.
    return InsertMenuChecked(e, m, pos, flags, id, text, (flags & kMfPopup) ? id : 0, -1);
}

int CmdMenuDelete(Engine& e) {
    e.scriptIP += 4;
    std::int32_t m = EvalInt(e);
    std::int32_t pos = EvalInt(e);
    MenuHandle* slot = MenuSlot(e, m);
    if (!slot)
        return 0;
    int r = RetryOrQuit(
        e, [&] { return DeleteMenuItem(e, *slot, pos); }, Sjis("DeleteMenuに失敗しました"));
    ShowChange(e, m);
    return r;
}

int CmdMenuInsertPopup(Engine& e) {
    e.scriptIP += 4;
    std::int32_t m = EvalInt(e);
    std::int32_t pos = EvalInt(e);
    auto flags = static_cast<std::uint32_t>(EvalInt(e));
    std::int32_t sub = EvalInt(e);
    std::string text = ExpandIntoSharedBuffer(e, kMenuTextBuffer, GetStrOperand(e));
    if (!EnsurePopupMenu(e, m) || !EnsurePopupMenu(e, sub))
        return e.app.closingFlag ? -1 : 0;
    MenuHandle popup = *MenuSlot(e, sub);
    return InsertMenuChecked(e, m, pos, flags | kMfPopup, static_cast<std::uint32_t>(popup), text,
                             popup, -1);
}

int CmdMenuDeletePopup(Engine& e) {
    e.scriptIP += 4;
    std::int32_t m = EvalInt(e);
    std::int32_t sub = EvalInt(e);
    MenuHandle* menu = MenuSlot(e, m);
    MenuHandle* popup = MenuSlot(e, sub);
    if (!menu || !popup)
        return 0;
    // The item was inserted with the popup's handle as its identifier.
    if (RetryOrQuit(
            e, [&] { return RemovePopupItem(e, *menu, *popup); },
            Sjis("DeleteMenuに失敗しました")) != 0)
        return -1;
    if (RetryOrQuit(
            e, [&] { return DestroyMenu(e, *popup); }, Sjis("DestroyMenu が失敗しました")) != 0)
        return -1;
    // The slot is emptied, so that a later insert makes a new menu there
    // instead of failing on the destroyed one.
    *popup = 0;
    ShowChange(e, m);
    return 0;
}

template <int (*Change)(Engine&, MenuHandle, int, std::uint32_t)>
int MenuItemState(Engine& e, const char* failText) {
    e.scriptIP += 4;
    std::int32_t m = EvalInt(e);
    std::int32_t pos = EvalInt(e);
    auto flags = static_cast<std::uint32_t>(EvalInt(e));
    MenuHandle* slot = MenuSlot(e, m);
    if (!slot)
        return 0;
    int r = RetryOrQuit(
        e, [&] { return Change(e, *slot, pos, flags | kMfByPosition) != -1; }, Sjis(failText));
    ShowChange(e, m);
    return r;
}

int CmdMenuCheck(Engine& e) {
    return MenuItemState<&CheckMenuItem>(e, "CheckMenuItemに失敗しました");
}

int CmdMenuEnable(Engine& e) {
    return MenuItemState<&EnableMenuItem>(e, "EnableMenuItemに失敗しました");
}

int CmdMenuDraw(Engine& e) {
    e.scriptIP += 4;
    DrawMenuBar(e);
    return 0;
}

} // namespace

bool EnsurePopupMenu(Engine& e, int slot) {
    MenuHandle* h = MenuSlot(e, slot);
    if (!h)
        return false;
    // Making a popup menu cannot fail here; the system's Retry/Cancel loop
    // around it has nothing to repeat.
    if (*h == 0)
        *h = CreatePopupMenu(e);
    return true;
}

int InsertMenuChecked(Engine& e, int slot, int pos, std::uint32_t flags, std::uint32_t id,
                      const std::string& text, std::uintptr_t popup, int bitmapSurface) {
    MenuHandle* h = MenuSlot(e, slot);
    if (!h)
        return 0;
    MenuItem item;
    item.flags = flags | kMfByPosition;
    item.id = id;
    item.text = text;
    item.popup = popup;
    item.bitmapSurface = bitmapSurface;
    int r = RetryOrQuit(
        e, [&] { return InsertMenuItem(e, *h, pos, item); }, Sjis("InsertMenuに失敗しました"));
    ShowChange(e, slot);
    return r;
}

void FillMenuCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x01F] = &CmdMenuInsert;
    t[0x020] = &CmdMenuDelete;
    t[0x021] = &CmdMenuInsertPopup;
    t[0x022] = &CmdMenuDeletePopup;
    t[0x023] = &CmdMenuCheck;
    t[0x024] = &CmdMenuEnable;
    t[0x025] = &CmdMenuDraw;
}

} // namespace korva
