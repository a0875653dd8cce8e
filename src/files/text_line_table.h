// The TextLineTable record held in the Engine: the one text file that
// scripts read line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korva {

struct TextLineTable {
    std::optional<std::vector<std::uint8_t>> text; // the file as loaded, no NUL added
    std::vector<std::uint32_t> lineStarts;         // offsets into `text`
    std::vector<std::int32_t> lineLengths;         // without the line end
    int lineCount = 0;                             // 0 when nothing is loaded
};

} // namespace korva
