// The CD player: a range of the disc given as two TMSF positions, played a
// number of times or for ever, the disc's table of contents, and the drive
// the player uses. One player in the system.
#pragma once

#include <cstdint>
#include <vector>

namespace korva {

struct Engine;

struct CdState {
    std::int32_t drive = -1; // -1 the default CD audio device, 0 = A:, 1 = B: ...
    char element[4] = {'Q', ':', 0, 0};
    std::uint32_t elementFlag = 0; // kMciOpenElement when a drive is set
    std::uint32_t deviceId = 0;
    std::int32_t open = 0;
    std::int32_t playing = 0;
    std::uint32_t from = 0, to = 0; // TMSF
    std::int32_t repeat = 0;        // 0 for ever, n times in all
};

struct CdTocEntry {
    std::uint32_t position = 0; // MSF
    std::uint32_t length = 0;   // MSF
};
struct CdToc {
    std::int32_t count = 0;
    std::vector<CdTocEntry> tracks; // count + 1 entries; the last is never written
};

// The drive dialog's record, which the cdda/avi lib fills and reads.
struct CddaDriveDlgResult {
    std::int32_t drive = 0; // in: the selection shown; out: the choice (-1 automatic)
    std::int32_t ok = 0;    // 0 at the dialog's start, 1 after OK
};

constexpr std::uint32_t kMciOpenElement = 0x200;

// TMSF: track in bits 0-7, minutes 8-15, seconds 16-23, frames 24-31.
constexpr std::uint32_t MakeTmsf(std::uint32_t t, std::uint32_t m, std::uint32_t s,
                                 std::uint32_t f) {
    return (t & 0xFF) | (m & 0xFF) << 8 | (s & 0xFF) << 16 | (f & 0xFF) << 24;
}

std::int32_t CdGetDrive(Engine& e);
void CdSetDrive(Engine& e, std::int32_t drive);
// 0 or a media error code.
std::uint32_t CdPlay(Engine& e, std::uint32_t from, std::uint32_t to, std::int32_t repeat);
std::uint32_t CdPlayRange(Engine& e, std::uint32_t from, std::uint32_t to);
std::uint32_t CdStop(Engine& e);
void CdNotify(Engine& e, std::uint32_t code, std::int32_t id);
int CdIsPlaying(Engine& e);
// 0, a media error code, or -1 when memory runs out.
std::int32_t CdReadToc(Engine& e);
std::int32_t CdGetTrackCount(Engine& e);
// A track outside the table (or before any was read) gives 0 and length 0.
std::uint32_t CdGetTrackInfo(Engine& e, std::int32_t track, std::uint32_t& length);
void CdCheckOpen(Engine& e);
void CdTerm(Engine& e);

} // namespace korva
