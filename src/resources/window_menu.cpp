/*
 * Keeps the menu rows in a static table and returns a view of it.
 */
#include "resources/window_menu.h"

namespace korva {

namespace {

constexpr MenuTemplateItem kWindowMenu[] = {
    {"ﾍﾙﾌﾟ(&H)", 0, 0},
    {"ﾊﾞｰｼﾞｮﾝ情報(&A)", 0xFFFF, 1},
};

} // namespace

std::span<const MenuTemplateItem> WindowMenuTemplate() {
    return kWindowMenu;
}

} // namespace korva
