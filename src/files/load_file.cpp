// Whole-file loading into a buffer slot, unpacking PackedBlocks.
#include "files/file_layer.h"
#include "files/file_layer_internal.h"
#include "files/lzss.h"

namespace korva {

void FreeAndNull(TextBuffer& slot) {
    slot.reset();
}

int LoadFile(Engine& e, const std::string& name, TextBuffer& slot, int mode) {
    std::uint32_t size = 0;
    if (OpenReadFile(e, name, size) == -1)
        return 0;
    FreeAndNull(slot);
    std::string noMemory = NameMessage(name, " の memory が確保できません");
    std::vector<std::uint8_t> stored;
    if (!AllocateWithRetry(e, stored, size, noMemory)) {
        CloseOpenFile(e);
        return 0;
    }
    std::uint32_t read = 0;
    int ok = ReadOpenFile(e, stored.data(), size, read);
    CloseOpenFile(e);
    if (ok == 0 || read != size)
        return 0; // a file that shrank while open is no success either

    bool raw = mode == 2 || (mode == 1 && !IsStoredAsPacked(stored));
    if (raw) {
        e.loadedSize = size;
        slot = std::move(stored);
        return 1;
    }
    // Check the header against the file before anything is allocated for it.
    if (!UnpackedSizePlausible(stored)) {
        ReportCorruptFile(e, name);
        return 0;
    }
    std::uint32_t unpackedSize = ReadPackedHeader(stored)->unpackedSize;
    std::vector<std::uint8_t> unpacked;
    if (!AllocateWithRetry(e, unpacked, unpackedSize, noMemory))
        return 0;
    if (!LzssDecode(stored, unpacked)) {
        ReportCorruptFile(e, name);
        return 0;
    }
    e.loadedSize = unpackedSize;
    slot = std::move(unpacked);
    return 1;
}

} // namespace korva
