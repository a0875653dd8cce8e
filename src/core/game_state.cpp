// Saving the live game to state files and loading it back.
#include "core/game_state.h"

#include "core/engine.h"
#include "core/startup.h"
#include "files/file_layer.h"
#include "files/file_layer_internal.h"
#include "files/lzss.h"
#include "files/lzss_encode.h"
#include "files/string_helpers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace korva {

namespace {

void PutI32(std::uint8_t* p, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t GetI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Copies `count` variables from `first` on into the image; variables the
// running ScriptVars does not have are saved as 0.
void CaptureVars(const Engine& e, std::int64_t first, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        auto index = static_cast<std::uint64_t>(first) + i;
        std::int32_t value = index < e.scriptVars.size() ? e.scriptVars[index] : 0;
        PutI32(out + 4 * i, value);
    }
}

void RestoreVars(Engine& e, std::int64_t first, std::size_t count, const std::uint8_t* in) {
    for (std::size_t i = 0; i < count; ++i) {
        auto index = static_cast<std::uint64_t>(first) + i;
        if (index < e.scriptVars.size())
            e.scriptVars[index] = GetI32(in + 4 * i);
    }
}

// Writes the parts in order to a file created by the write rule. The file
// is put in place only when every part was written, so on any failure the
// previous file stays as it was.
int WriteParts(Engine& e, const std::string& path,
               std::initializer_list<std::span<const std::uint8_t>> parts, int prompt) {
    if (CreateOpenFile(e, path, prompt) == -1)
        return 0;
    for (std::span<const std::uint8_t> part : parts) {
        std::uint32_t written = 0;
        if (WriteOpenFile(e, part.data(), static_cast<std::uint32_t>(part.size()), written,
                          prompt) == 0 ||
            written != part.size()) {
            e.currentFile.writeFailed = true;
            CloseOpenFile(e); // discards what was written
            return 0;
        }
    }
    bool placed = e.currentFile.open ? CloseCurrentDiskFile(e) : false;
    CloseOpenFile(e);
    return placed ? 1 : 0;
}

// The image read from a stored state, or nothing when the file is too short
// for it. The current file is closed in every case.
bool ReadStoredImage(Engine& e, const std::string& path, std::uint32_t available,
                     std::vector<std::uint8_t>& image) {
    if (available < image.size()) {
        CloseOpenFile(e);
        ReportCorruptFile(e, path);
        return false;
    }
    std::uint32_t read = 0;
    int ok = ReadOpenFile(e, image.data(), static_cast<std::uint32_t>(image.size()), read);
    CloseOpenFile(e);
    if (ok == 0)
        return false;
    if (read != image.size()) {
        ReportCorruptFile(e, path); // the file shrank while it was read
        return false;
    }
    return true;
}

// An image-sized buffer, or nothing when memory runs out and the user
// cancels (the current file is then closed).
bool AllocateImage(Engine& e, const std::string& path, std::vector<std::uint8_t>& image) {
    if (AllocateWithRetry(e, image, GameStateLayoutOf(e).Size(),
                          NameMessage(path, " が open できません")))
        return true;
    CloseOpenFile(e);
    return false;
}

} // namespace

GameStateLayout GameStateLayoutOf(const Engine& e) {
    int n = DecimalValue(e.config[4]);
    GameStateLayout layout;
    layout.secondVars = n > 0 ? std::min(static_cast<std::size_t>(n), kMaxSecondBlockVars) : 0;
    return layout;
}

std::vector<std::uint8_t> CaptureGameState(const Engine& e) {
    GameStateLayout layout = GameStateLayoutOf(e);
    std::vector<std::uint8_t> image(layout.Size(), 0);
    CaptureVars(e, 0, kGameStateFirstVars, image.data());
    CaptureVars(e, kGameStateSecondStart, layout.secondVars, image.data() + layout.SecondOffset());
    // The name always ends within its buffer; the rest of the buffer is 0.
    const std::string& name = e.textSlots[0];
    std::size_t length = SjisPrefixLength(name, kGameStateNameBytes - 1);
    std::memcpy(image.data() + layout.NameOffset(), name.data(), length);
    return image;
}

bool RestoreGameState(Engine& e, std::span<const std::uint8_t> image) {
    GameStateLayout layout = GameStateLayoutOf(e);
    if (image.size() < layout.Size())
        return false;
    RestoreVars(e, 0, kGameStateFirstVars, image.data());
    RestoreVars(e, kGameStateSecondStart, layout.secondVars, image.data() + layout.SecondOffset());
    // A name without its NUL ends before the buffer's last byte, and never
    // inside a double-byte character.
    auto buffer = image.subspan(layout.NameOffset(), kGameStateNameBytes);
    std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    std::size_t nul = bytes.find('\0');
    std::size_t length =
        nul < kGameStateNameBytes - 1 ? nul : SjisPrefixLength(bytes, kGameStateNameBytes - 1);
    e.textSlots[0].assign(bytes.substr(0, length));
    return true;
}

int WriteBareStateFile(Engine& e, const std::string& path, std::span<const std::uint8_t> image,
                       int prompt) {
    return WriteParts(e, path, {image}, prompt);
}

int WriteStateFile(Engine& e, const std::string& path, std::span<const std::uint8_t> data,
                   int packed, int prompt) {
    const std::uint8_t header[kGameStateFileHeaderSize] = {
        kGameStateFileMagic[0], kGameStateFileMagic[1], kGameStateFileMagic[2],
        static_cast<std::uint8_t>(packed != 0 ? 1 : 0)};
    return WriteParts(e, path, {std::span<const std::uint8_t>(header), data}, prompt);
}

int WriteStateImage(Engine& e, const std::string& path, std::span<const std::uint8_t> image,
                    int pack, int prompt) {
    if (pack == 0)
        return WriteStateFile(e, path, image, 0, prompt);
    // The pack buffer is as large as the image: a block that would not fit
    // gains nothing, and the image is stored as it is.
    std::vector<std::uint8_t> block;
    try {
        block.resize(image.size());
    } catch (const std::bad_alloc&) {
        return 0; // no memory for the pack buffer: no message
    }
    std::uint32_t packed = LzssEncode(image, block);
    if (packed == 0)
        return WriteStateFile(e, path, image, 0, prompt);
    return WriteStateFile(e, path, std::span<const std::uint8_t>(block).first(packed), 1, prompt);
}

int SaveStateRaw(Engine& e, const std::string& path, int prompt) {
    std::vector<std::uint8_t> image;
    try {
        image = CaptureGameState(e);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return WriteBareStateFile(e, path, image, prompt);
}

int SaveState(Engine& e, const std::string& path, int pack, int prompt) {
    std::vector<std::uint8_t> image;
    try {
        image = CaptureGameState(e);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return WriteStateImage(e, path, image, pack, prompt);
}

int LoadStateRaw(Engine& e, const std::string& path) {
    std::uint32_t size = 0;
    if (OpenReadFile(e, path, size) == -1)
        return 0;
    std::vector<std::uint8_t> image;
    if (!AllocateImage(e, path, image) || !ReadStoredImage(e, path, size, image))
        return 0;
    return RestoreGameState(e, image) ? 1 : 0;
}

int LoadState(Engine& e, const std::string& path) {
    std::uint32_t size = 0;
    if (OpenReadFile(e, path, size) == -1)
        return 0;
    std::uint8_t header[kGameStateFileHeaderSize] = {};
    std::uint32_t read = 0;
    if (ReadOpenFile(e, header, sizeof header, read) == 0) {
        CloseOpenFile(e);
        return 0;
    }
    if (read < sizeof header ||
        std::memcmp(header, kGameStateFileMagic, sizeof kGameStateFileMagic) != 0) {
        CloseOpenFile(e); // not a state file: no message
        return 0;
    }
    std::uint32_t rest =
        size > sizeof header ? size - static_cast<std::uint32_t>(sizeof header) : 0;

    std::vector<std::uint8_t> image;
    if (header[3] == 0) {
        if (!AllocateImage(e, path, image) || !ReadStoredImage(e, path, rest, image))
            return 0;
        return RestoreGameState(e, image) ? 1 : 0;
    }

    std::string noMemory = NameMessage(path, " が open できません");
    std::vector<std::uint8_t> block;
    if (!AllocateWithRetry(e, block, rest, noMemory)) {
        CloseOpenFile(e);
        return 0;
    }
    int ok = ReadOpenFile(e, block.data(), rest, read);
    CloseOpenFile(e);
    if (ok == 0)
        return 0;
    // The block must hold a whole image: a shorter one is a damaged save.
    if (read != rest || !UnpackedSizePlausible(block) ||
        ReadPackedHeader(block)->unpackedSize < GameStateLayoutOf(e).Size()) {
        ReportCorruptFile(e, path);
        return 0;
    }
    if (!AllocateWithRetry(e, image, GameStateLayoutOf(e).Size(), noMemory))
        return 0;
    if (!LzssDecode(block, image, static_cast<std::uint32_t>(image.size()))) {
        ReportCorruptFile(e, path);
        return 0;
    }
    return RestoreGameState(e, image) ? 1 : 0;
}

} // namespace korva
