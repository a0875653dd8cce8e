/*
 * Holds one loaded text in the engine as raw bytes plus a table of line offsets and lengths.
 * LoadTextLines drops the old text, loads the new one and lets BuildLines walk it twice, once to
 * count and once to record. GetTextLine then cuts lines out of the kept bytes, so text and table
 * must be replaced together.
 */
#include "files/text_lines.h"

#include "core/engine.h"
#include "files/file_layer.h"
#include "files/string_helpers.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace korva {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;

// Walks the text by the line rule, calling lineEnd(at, next) at each line
// end: the line stops before `at` and the next one starts at `next`. Returns
// where the text stops (its end or the first 0x1A).
template <class LineEnd>
std::size_t WalkLines(std::span<const std::uint8_t> text, LineEnd lineEnd) {
    const auto end =
        static_cast<std::size_t>(std::find(text.begin(), text.end(), kEndOfText) - text.begin());
    std::size_t i = 0;
    while (i < end) {
        std::uint8_t c = text[i];
        // The pair test comes first and takes both bytes in one step. In CR CR LF the first CR is
        // thus an ordinary byte and the other two end the line.
        bool pair =
            i + 1 < end && ((c == kCr && text[i + 1] == kLf) || (c == kLf && text[i + 1] == kCr));
        if (pair) {
            lineEnd(i, i + 2);
            i += 2;
        } else if ((c == kCr || c == kLf) && i + 1 == end) {
            lineEnd(i, i + 1);
            ++i;
        } else {
            ++i;
        }
    }
    return end;
}

void BuildLines(std::span<const std::uint8_t> text, TextLineTable& table) {
    // Starts at 1 for the last line, which the walk does not report.
    std::size_t count = 1;
    WalkLines(text, [&](std::size_t, std::size_t) { ++count; });
    table.lineStarts.reserve(count);
    table.lineLengths.reserve(count);
    std::size_t start = 0;
    auto endLine = [&](std::size_t at, std::size_t next) {
        table.lineStarts.push_back(static_cast<std::uint32_t>(start));
        table.lineLengths.push_back(static_cast<std::int32_t>(at - start));
        start = next;
    };
    std::size_t end = WalkLines(text, endLine);
    // What follows the final line end is a line too: 41 0D 0A gives offset 0 with length 1, then
    // offset 3 with length 0.
    endLine(end, end);
    table.lineCount = static_cast<int>(table.lineStarts.size());
}

} // namespace

void FreeTextLines(Engine& e) {
    e.textLines = TextLineTable{};
}

int LoadTextLines(Engine& e, const std::string& name) {
    FreeTextLines(e);
    TextLineTable& table = e.textLines;
    if (!LoadFile(e, name, table.text, 1)) {
        table.text.reset();
        return 0;
    }
    try {
        BuildLines(*table.text, table);
    } catch (const std::bad_alloc&) {
        FreeTextLines(e); // no memory for the tables: nothing loaded
        return 0;
    }
    return 1;
}

int GetTextLineCount(const Engine& e) {
    return e.textLines.lineCount;
}

std::size_t GetTextLine(const Engine& e, std::span<std::uint8_t> dest, std::int32_t index) {
    const TextLineTable& table = e.textLines;
    std::string_view line;
    if (table.text && index >= 0 && index < table.lineCount) {
        auto i = static_cast<std::size_t>(index);
        line = std::string_view(reinterpret_cast<const char*>(table.text->data()) +
                                    table.lineStarts[i],
                                static_cast<std::size_t>(table.lineLengths[i]));
    }
    // Without a valid index the view is empty and only the NUL is written.
    return CopySjisBounded(dest, line);
}

} // namespace korva
