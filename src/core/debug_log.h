// The log of the debug-print commands: a fixed text store and line table,
// which the log window shows. The store exists while the log window does;
// the first print opens it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

struct Engine;

constexpr std::size_t kDebWinStoreBytes = 131072;
constexpr int kDebWinLines = 1024;

struct DebWinLog {
    bool open = false;
    std::vector<char> store;                             // kDebWinStoreBytes, zeroed when opened
    std::array<std::uint32_t, kDebWinLines> lineStart{}; // offsets into the store
    int lineCount = 0;
    std::uint32_t writePos = 0;
};

// Opens the log (and, through its hook, the log window) with an empty store.
void OpenDebWinLog(Engine& e);
// Closing the log window discards the log.
void CloseDebWinLog(Engine& e);

// Appends one line (Shift-JIS); opens the log when it is not open.
void DebWinPrint(Engine& e, std::string_view text);
// The text followed by the value in decimal and, in parentheses, in hex.
void DebWinPrintValue(Engine& e, std::string_view text, std::int32_t value);

// Line i of the log (empty when it holds no text).
std::string_view DebWinLine(const Engine& e, int i);

} // namespace korva
