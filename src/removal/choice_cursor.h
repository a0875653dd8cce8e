// Where in a choice's rectangle the choice menu puts the mouse cursor when
// the choice has no cursor position of its own. KORVA keeps it 30 pixels in
// from the right and bottom edges of a large choice; the removal program
// uses three quarters of the width and half the height for every size.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

struct CursorOffset {
    std::int64_t x = 0, y = 0;
};

// The offset from the rectangle's top left corner (before the menu origin
// and the zoom are applied); divisions truncate toward zero.
CursorOffset ChoiceCursorOffset(const Engine& e, std::int64_t width, std::int64_t height);

} // namespace korva
