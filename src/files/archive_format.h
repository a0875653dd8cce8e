// The data archive's file formats, little-endian throughout: the list file is
// a bare array of 22-byte directory entries (a 14-byte name NUL-terminated
// within its 14 bytes, u32 data offset, u32 stored size), the TAG file a bare
// array of 16-byte entries (u16 attributes, u16 FAT date, u16 FAT time, ten
// unused bytes), and an archive appended to a program file ends in a 64-byte
// trailer that says where its directory and TAG table lie.
#pragma once

#include "files/file_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace korva {

constexpr std::size_t kArchiveNameBytes = 14;
constexpr std::size_t kArchiveDirEntrySize = 22;
constexpr std::size_t kArchiveTagEntrySize = 16;
constexpr std::size_t kArchiveTrailerSize = 64;

// The trailer's two signatures, 16 raw bytes each (no NUL).
constexpr std::string_view kTrailerHeadSignature = "QEV SYSTEM T-ZIL";
constexpr std::string_view kTrailerTailSignature = "qev system t-zil";

// Trailer field offsets.
constexpr std::size_t kTrailerZeroWord = 0x10; // must be 0
constexpr std::size_t kTrailerBase = 0x18;     // added to every member's data offset
constexpr std::size_t kTrailerDirOffset = 0x20;
constexpr std::size_t kTrailerDirSize = 0x24;
constexpr std::size_t kTrailerTagOffset = 0x28;
constexpr std::size_t kTrailerTagSize = 0x2C;
constexpr std::size_t kTrailerTail = 0x30;

struct ArchiveTrailerFields {
    std::uint32_t base = 0;
    std::uint32_t dirOffset = 0, dirSize = 0;
    std::uint32_t tagOffset = 0, tagSize = 0;
};

// The fields of a valid trailer; none when a signature differs or the word
// at 0x10 is not 0.
std::optional<ArchiveTrailerFields>
ParseArchiveTrailer(std::span<const std::uint8_t, kArchiveTrailerSize> trailer);

// Whole entries only; bytes after the last whole entry are ignored. `base` is
// added to every data offset.
std::vector<ArchiveEntry> ParseArchiveDirectory(std::span<const std::uint8_t> bytes,
                                                std::uint64_t base = 0);
std::vector<ArchiveTagEntry> ParseArchiveTags(std::span<const std::uint8_t> bytes);

} // namespace korva
