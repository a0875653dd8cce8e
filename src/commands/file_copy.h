// File copies besides the plain one: the unpacked image of a packed source
// written in one go, and the metered copy that moves one chunk per engine
// tick (wait mode 12) while a progress bar grows on a surface, carrying the
// source's times and read-only attribute over at the end.
//
// The retry flag is 1 when the command has no result variable: failures then
// ask Retry/Cancel; with 0 they are silent and only the result tells.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

// 1 done, 0 failed. An unreadable source is reported in its own box.
int CopyFileExp(Engine& e, const std::string& source, const std::string& destination, int retry);

// Opens both files and draws the empty bar: 1 ready, 0 failed (everything
// released). The destination is written under a temporary name and only
// takes its own name once the whole copy is done.
int InitCopyFileMeter(Engine& e, const std::string& source, const std::string& destination,
                      std::int32_t chunkSize, int barSurface, int barX, int barY, int fullWidth,
                      int height, int targetSurface, int targetX, int targetY, int retry);
// One chunk: -1 more to copy, 0 done, 1 failed (nothing of the destination
// is left behind).
int CopyFileMeter(Engine& e, int retry);
void CopyMeterDraw(Engine& e);
void CopyMeterClose(Engine& e);

// Largest chunk a metered copy takes per tick.
constexpr std::int32_t kMaxCopyChunk = 64 << 20;

} // namespace korva
