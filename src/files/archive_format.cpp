/*
 * Decodes the raw bytes of an archive's directory, TAG table and trailer into plain structs. The
 * parsers do no I/O and keep no state: the caller reads the bytes first and hands them over.
 * Integers are put together byte by byte, so neither the host's byte order nor alignment matters.
 * Entry i of the TAG table belongs to entry i of the directory, so neither table parser may skip
 * or reorder entries.
 */
#include "files/archive_format.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool SignatureAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view sig) {
    return std::memcmp(bytes.data() + at, sig.data(), sig.size()) == 0;
}

} // namespace

std::optional<ArchiveTrailerFields>
ParseArchiveTrailer(std::span<const std::uint8_t, kArchiveTrailerSize> trailer) {
    // The span's fixed extent guarantees 64 bytes, so the offsets need no bounds check; the tail
    // signature ends at 0x30 + 16 = 64.
    if (!SignatureAt(trailer, 0, kTrailerHeadSignature) ||
        !SignatureAt(trailer, kTrailerTail, kTrailerTailSignature) ||
        U32(trailer.data() + kTrailerZeroWord) != 0)
        return std::nullopt;
    ArchiveTrailerFields f;
    f.base = U32(trailer.data() + kTrailerBase);
    f.dirOffset = U32(trailer.data() + kTrailerDirOffset);
    f.dirSize = U32(trailer.data() + kTrailerDirSize);
    f.tagOffset = U32(trailer.data() + kTrailerTagOffset);
    f.tagSize = U32(trailer.data() + kTrailerTagSize);
    return f;
}

std::vector<ArchiveEntry> ParseArchiveDirectory(std::span<const std::uint8_t> bytes,
                                                std::uint64_t base) {
    // The division drops a partial tail: 50 bytes give 2 entries, and the last 6 are not read.
    std::vector<ArchiveEntry> entries(bytes.size() / kArchiveDirEntrySize);
    const std::uint8_t* p = bytes.data();
    for (ArchiveEntry& entry : entries) {
        // A name that fills all 14 bytes has no NUL: it ends with the field.
        const char* name = reinterpret_cast<const char*>(p);
        entry.name.assign(name, std::find(name, name + kArchiveNameBytes, '\0'));
        // The sum is formed in 64 bits because base is 64-bit, so it does not wrap at 4 GB.
        entry.offset = U32(p + kArchiveNameBytes) + base;
        entry.size = U32(p + kArchiveNameBytes + 4);
        p += kArchiveDirEntrySize;
    }
    return entries;
}

std::vector<ArchiveTagEntry> ParseArchiveTags(std::span<const std::uint8_t> bytes) {
    std::vector<ArchiveTagEntry> tags(bytes.size() / kArchiveTagEntrySize);
    const std::uint8_t* p = bytes.data();
    for (ArchiveTagEntry& tag : tags) {
        tag.attributes = U16(p);
        tag.date = U16(p + 2);
        tag.time = U16(p + 4);
        p += kArchiveTagEntrySize;
    }
    return tags;
}

} // namespace korva
