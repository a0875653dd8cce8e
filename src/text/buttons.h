// On-screen buttons: rectangles on surfaces that light under the mouse, show
// a pressed image while the primary button is held on them, and send their
// command to the main window as a menu command when it is released on them.
#pragma once

#include <array>
#include <cstdint>

namespace korva {

struct Engine;

constexpr int kButtonCount = 256;
constexpr int kNoPressedImage = -2; // as the pressed image's x: never pressed or clicked

// The sixteen fields of an entry, in the order the button command gives them.
struct ButtonEntry {
    std::int32_t active = 0;
    std::int32_t command = 0; // the menu command id sent
    std::int32_t surface = 0;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t normalSrc = 0, normalX = 0, normalY = 0;
    std::int32_t hoverSrc = 0, hoverX = 0, hoverY = 0;
    std::int32_t pressedSrc = 0, pressedX = 0, pressedY = 0;
};

struct ButtonTable {
    std::array<ButtonEntry, kButtonCount> entries{};
    std::int32_t anyOn = 0;
    std::int32_t litState = 0; // 0 none lit, 1 hover image, 2 pressed image
    std::int32_t litIndex = 0;
};

// The window procedures' calls: 1 when a button took the point.
int ButtonHover(Engine& e, int surface, int x, int y);
int ButtonPress(Engine& e, int surface, int x, int y);
int ButtonClick(Engine& e, int surface, int x, int y);
// The lit button back in its normal image; the lit state stays.
void ButtonUnhover(Engine& e);
void ClearButtons(Engine& e);

// The button commands' work: entry i set from the fifteen values after
// `active`, or made inactive. An entry outside the table is not touched.
void SetButton(Engine& e, std::int32_t i, const std::array<std::int32_t, 15>& values);
void DeleteButton(Engine& e, std::int32_t i);

void InstallButtonHooks(Engine& e);

} // namespace korva
