/*
 * Keeps menus in a table keyed by handle and turns them into the item tree the host displays. An
 * item names its popup by handle, not by pointer, so the link is looked up again on each use and
 * may lead to a menu that is gone. DrawMenuBar copies the items of the menu in slot 0 into
 * drawnBar, and ShowMenuBar builds the tree from that copy while reading popups live. A change to
 * the bar's own items therefore needs DrawMenuBar, while a change inside a popup needs only
 * ShowMenuBar.
 */
#include "core/menus.h"

#include "core/display_mode.h"
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/sjis_text.h"
#include "resources/window_menu.h"

#include <algorithm>
#include <string>

namespace korva {

namespace {

Menu* Find(Engine& e, MenuHandle menu) {
    auto it = e.menus.menus.find(menu);
    return it == e.menus.menus.end() ? nullptr : &it->second;
}

// The pointer leads into the menu's item vector, so an insert or erase on that menu can leave it
// dangling.
MenuItem* ItemAt(Engine& e, MenuHandle menu, int pos) {
    Menu* m = Find(e, menu);
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size()))
        return nullptr;
    return &m->items[static_cast<std::size_t>(pos)];
}

// The picture of a surface's bitmap as 0x00RRGGBB pixels.
Framebuffer SurfacePicture(const Surface& s) {
    Framebuffer fb;
    if (!s.HasDib() || s.width <= 0 || s.height <= 0)
        return fb;
    // The smaller of the two sizes keeps the loops inside both the surface and its bitmap.
    fb.width = std::min(s.width, s.dib.width);
    fb.height = std::min(s.height, s.dib.height);
    fb.pixels.assign(static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height), 0);
    const int bytes = s.dib.bits / 8;
    for (int y = 0; y < fb.height; ++y) {
        // Rows are stepped by pitch, since a row may take more bytes than its pixels need.
        const std::uint8_t* row = s.dib.pixels.data() + static_cast<std::size_t>(y) *
                                                            static_cast<std::size_t>(s.dib.pitch);
        for (int x = 0; x < fb.width; ++x) {
            const std::uint8_t* p =
                row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytes);
            // One byte per pixel is an index into the colour table; otherwise the bytes are blue,
            // green, red, so 10 20 30 (hex) becomes 0x302010.
            std::uint32_t c = bytes == 1 ? s.dib.colorTable[p[0]] & 0xFFFFFF
                                         : std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                               std::uint32_t{p[2]} << 16;
            fb.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(fb.width) +
                      static_cast<std::size_t>(x)] = c;
        }
    }
    return fb;
}

std::vector<MenuBarItem> BuildItems(const Engine& e, const std::vector<MenuItem>& items, int depth);

std::vector<MenuBarItem> BuildMenu(const Engine& e, MenuHandle menu, int depth) {
    const Menu* m = FindMenu(e, menu);
    // A menu that opens itself through its items is drawn only so deep.
    if (!m || depth > 8)
        return {};
    return BuildItems(e, m->items, depth);
}

std::vector<MenuBarItem> BuildItems(const Engine& e, const std::vector<MenuItem>& items,
                                    int depth) {
    std::vector<MenuBarItem> out;
    for (const MenuItem& item : items) {
        MenuBarItem b;
        b.text = item.text;
        b.id = item.id;
        b.flags = item.flags;
        // The bar's items are depth 0 and their popups depth 1, so popups are filled down to depth
        // 8 and come out empty at 9. A popup handle that no longer names a menu also gives an
        // empty list, and the item itself stays.
        if ((item.flags & kMfPopup) && item.popup)
            b.children = BuildMenu(e, item.popup, depth + 1);
        if ((item.flags & kMfBitmap) && item.bitmapSurface >= 0 &&
            item.bitmapSurface < kSurfaceCount)
            b.bitmap = SurfacePicture(e.surfaces[static_cast<std::size_t>(item.bitmapSurface)]);
        out.push_back(std::move(b));
    }
    return out;
}

} // namespace

const Menu* FindMenu(const Engine& e, MenuHandle menu) {
    auto it = e.menus.menus.find(menu);
    return it == e.menus.menus.end() ? nullptr : &it->second;
}

MenuHandle CreatePopupMenu(Engine& e) {
    MenuHandle h = e.menus.next++;
    e.menus.menus[h] = Menu{};
    return h;
}

MenuHandle LoadWindowMenu(Engine& e) {
    MenuHandle bar = CreatePopupMenu(e);
    MenuHandle popup = 0;
    // The template is a flat list in which order carries the nesting: a level 0 entry starts a new
    // popup on the bar, and the entries after it fill that popup until the next level 0. Entries
    // ahead of the first level 0 are dropped.
    for (const MenuTemplateItem& t : WindowMenuTemplate()) {
        MenuItem item;
        item.text = Sjis(t.text);
        item.id = t.id;
        if (t.level == 0) {
            popup = CreatePopupMenu(e);
            item.flags = kMfPopup;
            item.popup = popup;
            InsertMenuItem(e, bar, MenuItemCount(e, bar), item);
        } else if (popup) {
            InsertMenuItem(e, popup, MenuItemCount(e, popup), item);
        }
    }
    return bar;
}

bool IsMenu(const Engine& e, MenuHandle menu) {
    return FindMenu(e, menu) != nullptr;
}

// -1 marks an unknown handle, which keeps it apart from an empty menu's 0.
int MenuItemCount(const Engine& e, MenuHandle menu) {
    const Menu* m = FindMenu(e, menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

bool InsertMenuItem(Engine& e, MenuHandle menu, int pos, const MenuItem& item) {
    Menu* m = Find(e, menu);
    if (!m)
        return false;
    if ((item.flags & kMfPopup) && !IsMenu(e, item.popup))
        return false;
    // A negative position appends too: with three items, 1 inserts before the second, while -1 and
    // 3 both add at the end.
    auto at = pos < 0 || pos >= static_cast<int>(m->items.size()) ? m->items.end()
                                                                  : m->items.begin() + pos;
    m->items.insert(at, item);
    return true;
}

bool DeleteMenuItem(Engine& e, MenuHandle menu, int pos) {
    MenuItem* item = ItemAt(e, menu, pos);
    if (!item)
        return false;
    // The popup handle is read before the erase, which invalidates `item`.
    MenuHandle popup = (item->flags & kMfPopup) ? item->popup : 0;
    Menu* m = Find(e, menu);
    m->items.erase(m->items.begin() + pos);
    if (popup)
        DestroyMenu(e, popup);
    return true;
}

bool RemovePopupItem(Engine& e, MenuHandle menu, MenuHandle popup) {
    Menu* m = Find(e, menu);
    if (!m)
        return false;
    // Only the first item that opens this popup is removed; a second one would stay.
    auto it = std::find_if(m->items.begin(), m->items.end(), [&](const MenuItem& i) {
        return (i.flags & kMfPopup) && i.popup == popup;
    });
    if (it == m->items.end())
        return false;
    m->items.erase(it);
    return true;
}

bool DestroyMenu(Engine& e, MenuHandle menu) {
    auto it = e.menus.menus.find(menu);
    if (it == e.menus.menus.end())
        return false;
    // Destroying a menu destroys the popups it opens, as the system does.
    std::vector<MenuHandle> popups;
    for (const MenuItem& item : it->second.items)
        if ((item.flags & kMfPopup) && item.popup != menu)
            popups.push_back(item.popup);
    // The menu leaves the table before its popups are destroyed, so menus that open each other end
    // the recursion: the second visit finds no entry and returns false. The handles are copied out
    // first because the erase frees the item list.
    e.menus.menus.erase(it);
    for (MenuHandle p : popups)
        DestroyMenu(e, p);
    return true;
}

int CheckMenuItem(Engine& e, MenuHandle menu, int pos, std::uint32_t flags) {
    MenuItem* item = ItemAt(e, menu, pos);
    if (!item)
        return -1;
    int was = static_cast<int>(item->flags & kMfChecked);
    // Only the check bit is taken from `flags`; the item's other bits stay as they are.
    item->flags = (item->flags & ~kMfChecked) | (flags & kMfChecked);
    return was;
}

int EnableMenuItem(Engine& e, MenuHandle menu, int pos, std::uint32_t flags) {
    MenuItem* item = ItemAt(e, menu, pos);
    if (!item)
        return -1;
    // Both bits are replaced together, so passing neither enables the item again.
    constexpr std::uint32_t kState = kMfGrayed | kMfDisabled;
    int was = static_cast<int>(item->flags & kState);
    item->flags = (item->flags & ~kState) | (flags & kState);
    return was;
}

MenuHandle GetSubMenu(const Engine& e, MenuHandle menu, int pos) {
    const Menu* m = FindMenu(e, menu);
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size()))
        return 0;
    const MenuItem& item = m->items[static_cast<std::size_t>(pos)];
    return (item.flags & kMfPopup) ? item.popup : 0;
}

// The result points at the slot itself, so a caller can store a new handle through it as well as
// read the old one.
MenuHandle* MenuSlot(Engine& e, int slot) {
    if (slot < 0 || slot >= kMenuSlots) {
        ReportOnce(e, kLogMenuRange, "menu slot out of range: " + std::to_string(slot));
        return nullptr;
    }
    return &e.menuTable[static_cast<std::size_t>(slot)];
}

std::vector<MenuBarItem> BuildMenuBar(const Engine& e) {
    return BuildItems(e, e.menus.drawnBar, 0);
}

void DrawMenuBar(Engine& e) {
    const Menu* bar = FindMenu(e, e.menuTable[0]);
    // When slot 0 names no menu the copy becomes empty, which clears the bar instead of leaving
    // the old one.
    e.menus.drawnBar = bar ? bar->items : std::vector<MenuItem>{};
    ShowMenuBar(e);
    UpdateMenuHeight(e);
}

void ShowMenuBar(Engine& e) {
    // Without a main window nothing is sent, but drawnBar keeps its items for a later call.
    if (e.app.mainWindow)
        e.host.SetMenuBar(e.app.mainWindow, BuildMenuBar(e));
}

} // namespace korva
