// A game disc as a folder: its audio tracks are either track files
// (track02.wav, Track03.flac ...: any sound file the decoders read, found
// without regard to case, after the data track 1 that the folder's other
// files make) or a .cue sheet with its raw image. Positions are disc
// sectors, 75 a second, counted from the start of the lead-in (the first
// track begins at sector 150, two seconds in).
#pragma once

#include "platform/audio_mixer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korva {

constexpr std::uint32_t kSectorsPerSecond = 75;
constexpr std::uint32_t kFramesPerSector = kMixRate / kSectorsPerSecond; // 588
constexpr std::uint32_t kRawSectorBytes = 2352;
constexpr std::uint32_t kLeadInSectors = 150;

struct DiscTrack {
    bool audio = false;
    std::uint32_t start = 0;  // sector of the track's first sound
    std::uint32_t length = 0; // sectors
    std::filesystem::path file;
    // A raw image: the byte offset of the track's first sector in `file`
    // (16-bit stereo little-endian samples); else `file` is a sound file.
    bool raw = false;
    std::uint64_t offset = 0;
};

struct DiscImage {
    std::vector<DiscTrack> tracks; // track k at index k - 1
    std::uint32_t End() const {
        return tracks.empty() ? kLeadInSectors : tracks.back().start + tracks.back().length;
    }
};

// None (with a reason) when the folder holds no disc.
std::optional<DiscImage> ReadDiscFolder(const std::filesystem::path& folder, std::string* reason);

// The disc's sound from sector `from` up to (not including) sector `to`;
// data tracks and anything that fails to decode play as silence, so the
// stream always lasts the range's real time.
std::unique_ptr<AudioStream> OpenDiscRange(const DiscImage& disc, std::uint32_t from,
                                           std::uint32_t to);

} // namespace korva
