// The choice menu's records: the choice table, the key bindings, the state
// of the menu being shown and the icon data its region choices draw from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {

constexpr int kChoiceCount = 256;
constexpr int kKeyBindCount = 256;
constexpr int kIconTableSize = 1024;
constexpr std::int32_t kRegionChoiceX = -3;  // as x: a region choice
constexpr std::int32_t kNoChoiceImage = -1;  // as the normal source x: never drawn
constexpr std::int32_t kChoiceDisabled = -2; // as the pressed source x: never pressed or picked

// The 23 fields of an entry, in the order the image-choice command gives
// them. A text choice keeps its script text (unexpanded) in `text`.
struct ChoiceEntry {
    std::int32_t value = 0;
    std::int32_t hasText = 0;
    std::int32_t kind = 0; // 0 text, 1 image
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t normalSrc = 0, normalX = 0, normalY = 0;
    std::int32_t hoverSrc = 0, hoverX = 0, hoverY = 0;
    std::int32_t pressedSrc = 0, pressedX = 0, pressedY = 0;
    std::int32_t cursorX = -1, cursorY = -1;
    std::int32_t tabOrder = 0;
    std::int32_t up = 0, down = 0, left = 0, right = 0;
    std::string text;

    bool IsRegion() const { return x == kRegionChoiceX; }
    bool Enabled() const { return pressedX != kChoiceDisabled; }
};

struct KeyBindTable {
    std::array<std::int32_t, kKeyBindCount> enabled{};
    std::array<std::int32_t, kKeyBindCount> value{};
};

struct ChoiceState {
    std::int32_t count = 0;
    std::array<ChoiceEntry, kChoiceCount> entries{};
    KeyBindTable keys;
    // The menu shown last.
    int menuSurface = 0;
    int originX = 0, originY = 0;
    int selectState = 0; // 0 idle, 1 hovered, 2 pressed or reached by keys
    std::int32_t resultVar = 0;
    int current = 0;
    int cursorWarp = 0;
    int startMode = 0; // 0: a choice under the mouse starts current
    int surfaceBits = 8;
    // Region lists and draw lists, addressed by word index; its size in
    // bytes as allocated (the words round it up).
    std::vector<std::int32_t> iconData;
    std::int64_t iconBytes = 0;
    // The icon lib's own stores for scripts.
    std::int32_t iconValue = 0;
    std::array<std::int32_t, kIconTableSize> iconTable{};
};

} // namespace korva
