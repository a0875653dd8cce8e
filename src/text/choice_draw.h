// What the menu building and the input handlers share: drawing one choice in
// a state and reading the icon data's lists within the buffer.
#pragma once

#include <cstdint>
#include <span>

namespace korva {

struct Engine;

enum class ChoiceImage { Normal, Hover, Pressed };

// Draws choice i of the table on the menu surface; an index outside the
// table draws nothing.
void DrawChoice(Engine& e, int i, ChoiceImage image);

// The icon data from word `index` to its end; empty (logged once) for an
// index outside the buffer.
std::span<const std::int32_t> IconWords(Engine& e, std::int64_t index);

// The picked value into the result variable; the wait ends.
void FinishMenu(Engine& e, std::int32_t value);

} // namespace korva
