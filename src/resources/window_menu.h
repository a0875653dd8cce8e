// Menu resource 104, the main window's menu of both programs: a popup with
// the about box item.
#pragma once

#include <cstdint>
#include <span>

namespace korva {

struct MenuTemplateItem {
    const char* text; // UTF-8; converted to Shift-JIS when the menu is built
    std::uint32_t id; // the command id, or for a popup 0
    int level;        // 0 = an item of the bar, 1 = an item of the popup before it
};

constexpr int kWindowMenuResource = 104;

std::span<const MenuTemplateItem> WindowMenuTemplate();

} // namespace korva
