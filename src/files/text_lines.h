// The one text file scripts read line by line (the TextLineTable).
//
// A line ends at CR LF or LF CR (the pair belongs to neither line), or at a
// CR or LF that is the last byte of the text; a lone CR or LF elsewhere is an
// ordinary byte of its line. The byte 0x1A ends the text. There is always at
// least one line, so a text that ends in a line end has an empty last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korva {

struct Engine;

void FreeTextLines(Engine& e);
// Loads the file as LoadFile mode 1 does (a packed file is unpacked) and
// builds its line table. 0, with no lines, when it does not load.
int LoadTextLines(Engine& e, const std::string& name);
int GetTextLineCount(const Engine& e);
// Line `index` without its line end, then a NUL, cut at a whole character to
// fit `dest`; an index outside the table gives an empty string. Returns the
// bytes copied, NUL not counted.
std::size_t GetTextLine(const Engine& e, std::span<std::uint8_t> dest, std::int32_t index);

} // namespace korva
