// The sprite store files: the index file holds count, used, the memory's
// size and the base its data addresses count from; the data file the used
// bytes of the memory. A load checks both files whole before the sprite
// memory changes.
#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"
#include "graphics/sprites.h"

#include <array>
#include <cstring>
#include <vector>

namespace korva {

namespace {

constexpr int kIndexBytes = 16;
// This memory's addresses are offsets from its start, so it saves with base 0.
constexpr std::uint32_t kSavedBase = 0;

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void ReportDamaged(Engine& e, const std::string& name) {
    ScriptMessageBox(e, name + Sjis(" が壊れています"), BoxButtons::Ok);
}

} // namespace

int SaveSpriteFile(Engine& e, const std::string& indexFile, const std::string& dataFile,
                   int prompt) {
    SpriteMemory& m = e.sprites;
    std::array<std::uint8_t, kIndexBytes> index{};
    Put32(index.data(), static_cast<std::uint32_t>(m.count));
    Put32(index.data() + 4, static_cast<std::uint32_t>(m.used));
    Put32(index.data() + 8, static_cast<std::uint32_t>(m.capacity));
    Put32(index.data() + 12, kSavedBase);
    if (!WriteBufferToFile(e, indexFile, index.data(), kIndexBytes, prompt))
        return 0;
    const std::uint32_t used = m.Allocated() ? static_cast<std::uint32_t>(m.used) : 0;
    return WriteBufferToFile(e, dataFile, m.block.data(), used, prompt) ? 1 : 0;
}

int LoadSpriteFile(Engine& e, const std::string& indexFile, const std::string& dataFile) {
    SpriteMemory& m = e.sprites;
    std::array<std::uint8_t, kIndexBytes> index{};
    if (!ReadFileToBuffer(e, indexFile, index, 0, 0))
        return 0;
    if (!m.Allocated()) {
        ReportOnce(e, kLogPixelRange, "LoadSpriteFile: no sprite memory");
        return 0;
    }
    std::uint32_t size = 0;
    if (OpenReadFile(e, dataFile, size) == -1)
        return 0;
    if (size > m.block.size()) {
        CloseOpenFile(e);
        ReportOnce(e, kLogPixelRange, "LoadSpriteFile: data file larger than the sprite memory");
        return 0;
    }
    std::vector<std::uint8_t> data(size);
    std::uint32_t read = 0;
    const int ok = ReadOpenFile(e, data.data(), size, read);
    CloseOpenFile(e);
    if (!ok || read != size)
        return 0;

    // The directory's addresses, moved from the saved base to offsets here.
    const auto count = static_cast<std::int32_t>(Get32(index.data()));
    const auto used = static_cast<std::int32_t>(Get32(index.data() + 4));
    const std::uint32_t base = Get32(index.data() + 12);
    const bool sizesFit = count >= 0 && used >= 0 && static_cast<std::uint32_t>(used) <= size &&
                          std::int64_t{count} * kSlotEntryBytes <= used;
    if (sizesFit) {
        for (std::int32_t k = 0; k < count; ++k) {
            std::uint8_t* field = data.data() + static_cast<std::size_t>(k) * kSlotEntryBytes + 16;
            Put32(field, Get32(field) - base);
        }
    }
    if (!sizesFit || !SlotBlockIsPacked(data, count, used)) {
        ReportDamaged(e, dataFile);
        return 0;
    }
    if (size > 0)
        std::memcpy(m.block.data(), data.data(), size);
    m.count = count;
    m.used = used;
    return 1;
}

} // namespace korva
