// Sprites: rectangles of 8- or 24-bit surfaces kept run-length coded in the
// sprite memory and drawn again keyed or opaque, by scripts, animation
// programs and draw lists; the memory is kept in a pair of store files.
#pragma once

#include "graphics/slot_block.h"

#include <cstdint>
#include <span>
#include <string>

namespace korva {

struct Engine;

// The sprite memory; each entry's bytes are its coded size, rounded up to 4.
using SpriteMemory = SlotBlock;

// Codes of the keyed run code.
constexpr std::uint8_t kRunEnd = 0x00;
constexpr std::uint8_t kRunCopy = 0x01;
constexpr std::uint8_t kRunNextRow = 0x02;
constexpr std::uint8_t kRunSkip = 0x03;

int SpriteAlloc(Engine& e, std::int64_t size);
void FreeSpriteMemory(Engine& e);
void SpriteClear(Engine& e, int n);

// Codes `height` rows of `rowBytes` from `source` (rows `pitch` apart) into
// `out`, which must hold the measured size; with no `out` only measures.
// Key -1 is opaque; otherwise every byte equal to the key's low byte is
// transparent.
std::int64_t EncodeSprite(std::int64_t rowBytes, std::int64_t height, int key,
                          const std::uint8_t* source, std::int64_t pitch, std::uint8_t* out);

// The coder as the sprite routines call it: `width` pixels of 1 or 3 bytes,
// rows `skip` bytes apart beyond their own bytes; write false only measures.
inline std::int64_t EncodeSprite8(int width, int height, int key, std::uint8_t* destination,
                                  const std::uint8_t* source, std::int64_t skip, bool write) {
    return EncodeSprite(width, height, key, source, width + skip, write ? destination : nullptr);
}
inline std::int64_t EncodeSprite24(int width, int height, int key, std::uint8_t* destination,
                                   const std::uint8_t* source, std::int64_t skip, bool write) {
    const std::int64_t rowBytes = 3 * std::int64_t{width};
    return EncodeSprite(rowBytes, height, key, source, rowBytes + skip,
                        write ? destination : nullptr);
}

// The block edits of the sprite memory.
void SpriteInsertGap(Engine& e, std::uint32_t at, std::uint32_t bytes, int firstEntry,
                     int endEntry);
void SpriteRemoveGap(Engine& e, std::uint32_t to, std::uint32_t from);

int GetSprite(Engine& e, int surface, int n, int key, int x, int y, int w, int h);
int GetSprite24(Engine& e, int surface, int n, int key, int x, int y, int w, int h);
void PutSprite(Engine& e, int n, int surface, int x, int y, int update);
void PutSprite24(Engine& e, int n, int surface, int x, int y, int update);

// The store files: a 16-byte index (count, used, size, base) and the used
// bytes of the memory.
int SaveSpriteFile(Engine& e, const std::string& indexFile, const std::string& dataFile,
                   int prompt);
int LoadSpriteFile(Engine& e, const std::string& indexFile, const std::string& dataFile);

} // namespace korva
