// Extracting archive members to files.
#include "files/archive.h"
#include "files/archive_lookup.h"
#include "files/archive_time.h"
#include "files/file_layer.h"
#include "files/file_layer_internal.h"
#include "files/lzss.h"

#include <algorithm>
#include <new>

namespace korva {

namespace {

constexpr std::uint32_t kExtractPiece = 0x100000; // copied 1 MiB at a time

// The one attribute a member's TAG bits give the extracted file.
std::uint32_t ExtractedAttribute(std::uint32_t bits) {
    for (std::uint32_t attr : {0x20u, 0x10u, 0x04u, 0x02u, 0x01u})
        if (bits & attr)
            return attr;
    return 0;
}

bool TryResize(std::vector<std::uint8_t>& buffer, std::size_t n) {
    try {
        buffer.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// The created file is dropped: it never replaces what was there.
int Fail(Engine& e) {
    e.currentFile.writeFailed = true;
    CloseOpenFile(e);
    return 0;
}

// Gives the created file the member's time and attribute and puts it in place.
int Finish(Engine& e, const ArchiveTagEntry* tag) {
    if (HostFile* file = CurrentHandle(e); file != nullptr && tag != nullptr) {
        if (auto local = DosDateTimeToSystemTime(tag->date, tag->time))
            if (auto utc = LocalSystemTimeToFileTime(*local))
                file->SetLastWriteTime(*utc);
        // Of the attributes only read-only exists on the host.
        file->SetReadOnly(ExtractedAttribute(tag->attributes & 0xFFu) == kAttrReadOnly);
    }
    bool placed = CloseCurrentDiskFile(e);
    CloseOpenFile(e);
    return placed ? 1 : 0;
}

bool Write(Engine& e, const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t written = 0;
    return WriteOpenFile(e, bytes, static_cast<std::uint32_t>(n), written, 0) != 0 && written == n;
}

// Steps shared by both extractions: the member, the data handle at its first
// byte, and the created file as the current file.
const ArchiveEntry* BeginExtraction(Engine& e, const std::string& member,
                                    const std::string& destination) {
    const ArchiveEntry* entry = FindArchiveMember(e, member);
    if (entry == nullptr)
        return nullptr;
    if (e.archive.data.Seek(static_cast<std::int64_t>(entry->offset), SeekFrom::Begin) < 0)
        return nullptr;
    if (CreateOpenFile(e, destination, 0) == -1)
        return nullptr;
    return entry;
}

} // namespace

int ExtractMember(Engine& e, const std::string& member, const std::string& destination) {
    const ArchiveEntry* entry = BeginExtraction(e, member, destination);
    if (entry == nullptr)
        return 0;
    const ArchiveTagEntry* tag = FindArchiveTag(e, *entry);
    std::vector<std::uint8_t> piece;
    if (!TryResize(piece, std::min(entry->size, kExtractPiece)))
        return Fail(e);
    for (std::uint32_t remaining = entry->size; remaining > 0;) {
        std::uint32_t read = 0;
        std::uint32_t want = std::min(remaining, kExtractPiece);
        if (!e.archive.data.Read(piece.data(), want, read) || read == 0 ||
            !Write(e, piece.data(), read))
            return Fail(e);
        remaining -= read;
    }
    return Finish(e, tag);
}

int ExtractMemberUnpacked(Engine& e, const std::string& member, const std::string& destination) {
    const ArchiveEntry* entry = BeginExtraction(e, member, destination);
    if (entry == nullptr)
        return 0;
    const ArchiveTagEntry* tag = FindArchiveTag(e, *entry);
    std::vector<std::uint8_t> stored;
    std::uint32_t read = 0;
    if (!TryResize(stored, entry->size) || !e.archive.data.Read(stored.data(), entry->size, read) ||
        read != entry->size)
        return Fail(e);
    if (!IsStoredAsPacked(stored))
        return Write(e, stored.data(), stored.size()) ? Finish(e, tag) : Fail(e);

    // A size the stream could never give is corruption, not a memory shortage.
    if (!UnpackedSizePlausible(stored))
        return Fail(e);
    std::vector<std::uint8_t> unpacked;
    if (!AllocateWithRetry(e, unpacked, ReadPackedHeader(stored)->unpackedSize,
                           NameMessage(destination, " の memory が確保できません")))
        return Fail(e);
    if (!LzssDecode(stored, unpacked))
        return Fail(e);
    stored = {};
    return Write(e, unpacked.data(), unpacked.size()) ? Finish(e, tag) : Fail(e);
}

} // namespace korva
