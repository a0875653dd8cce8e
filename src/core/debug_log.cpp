/*
 * Keeps debug lines packed back to back as NUL-terminated strings in one fixed-size store, with
 * lineStart holding each line's offset. Printing opens the log on demand, appends at writePos,
 * then passes the text to the host and the repaint hook. Readers get views into that same store.
 */
#include "core/debug_log.h"

#include "core/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korva {

namespace {

void EmptyLog(DebWinLog& log) {
    std::fill(log.store.begin(), log.store.end(), '\0');
    log.lineStart.fill(0);
    log.lineCount = 0;
    log.writePos = 0;
}

} // namespace

void OpenDebWinLog(Engine& e) {
    DebWinLog& log = e.debWin;
    log = DebWinLog{};
    log.store.assign(kDebWinStoreBytes, '\0');
    // Set before the hook runs, so a hook that prints does not open the log again.
    log.open = true;
    if (e.hooks.CreateDebWin)
        e.hooks.CreateDebWin(e);
}

void CloseDebWinLog(Engine& e) {
    e.debWin = DebWinLog{};
}

void DebWinPrint(Engine& e, std::string_view text) {
    DebWinLog& log = e.debWin;
    if (!log.open)
        OpenDebWinLog(e);
    // Texts come from a 4096-byte command buffer, so one line always fits
    // the store; when long lines fill it before 1024 lines are reached, the
    // log starts over as it does at 1024 lines.
    std::size_t length = std::min(text.size(), kDebWinStoreBytes - 1);
    if (log.lineCount >= kDebWinLines || log.writePos + length + 1 > kDebWinStoreBytes)
        EmptyLog(log);
    log.lineStart[static_cast<std::size_t>(log.lineCount)] = log.writePos;
    std::memcpy(log.store.data() + log.writePos, text.data(), length);
    log.store[log.writePos + length] = '\0';
    log.writePos += static_cast<std::uint32_t>(length + 1);
    ++log.lineCount;
    e.host.DebugOutput(std::string(text.substr(0, length)));
    if (e.hooks.RepaintDebWin)
        e.hooks.RepaintDebWin(e);
}

void DebWinPrintValue(Engine& e, std::string_view text, std::int32_t value) {
    char number[32];
    // 255 gives 255(0X000000FF) and -1 gives -1(0XFFFFFFFF); zero gets no 0X prefix.
    std::snprintf(number, sizeof number, "%d(%#.8lX)", value,
                  static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
    std::string line(text);
    line += number;
    DebWinPrint(e, line);
}

std::string_view DebWinLine(const Engine& e, int i) {
    const DebWinLog& log = e.debWin;
    if (!log.open || i < 0 || i >= log.lineCount)
        return {};
    // The view ends at the line's NUL and points into the store, so it must not be kept across a
    // print or a close.
    return std::string_view(log.store.data() + log.lineStart[static_cast<std::size_t>(i)]);
}

} // namespace korva
