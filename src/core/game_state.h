// Saved games. A GameState image is, little-endian: ScriptVars 0 to 999, then
// the N variables from 2000 (N = start-up entry 4), then the main script's
// 260-byte name buffer. It has no size or version field and is read back with
// the sizes of the running program.
//
// A state file holds the image bare, or as a GameStateFile: 00 FF 80 p, then
// the image itself (p = 0) or one PackedBlock of it (any other p).
//
// Loads never leave a partial game: the whole image is read and checked
// before any variable changes. Saves go through the file layer's temporary
// file, so a failed save leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korva {

struct Engine;

constexpr std::size_t kGameStateFirstVars = 1000;    // variables 0 to 999
constexpr std::int64_t kGameStateSecondStart = 2000; // first variable of the second block
constexpr std::size_t kGameStateNameBytes = 260;     // the main script's name buffer
constexpr std::size_t kGameStateFileHeaderSize = 4;
constexpr std::uint8_t kGameStateFileMagic[3] = {0x00, 0xFF, 0x80};
// The second block never exceeds the largest ScriptVars the start-up allows.
constexpr std::size_t kMaxSecondBlockVars = std::size_t{1} << 28;

// Sizes of the image in the running program.
struct GameStateLayout {
    std::size_t secondVars = 0; // N
    std::size_t SecondOffset() const { return kGameStateFirstVars * 4; }
    std::size_t NameOffset() const { return SecondOffset() + secondVars * 4; }
    std::size_t Size() const { return NameOffset() + kGameStateNameBytes; }
};
GameStateLayout GameStateLayoutOf(const Engine& e);

// The image of the live variables and main script name. Throws
// std::bad_alloc when there is no memory for it.
std::vector<std::uint8_t> CaptureGameState(const Engine& e);
// Puts an image (at least GameStateLayoutOf(e).Size() bytes) into the live
// variables and the main script name; the name ends at its first NUL and
// within its 260 bytes. False, changing nothing, for a shorter image.
bool RestoreGameState(Engine& e, std::span<const std::uint8_t> image);

// The prompt flag is the file layer's: with it, a failing create or write
// asks Retry/Cancel; without it the failure is only the result.
int SaveStateRaw(Engine& e, const std::string& path, int prompt);
int SaveState(Engine& e, const std::string& path, int pack, int prompt);
// Header 00 FF 80 p, then the data as it is.
int WriteStateFile(Engine& e, const std::string& path, std::span<const std::uint8_t> data,
                   int packed, int prompt);
int LoadStateRaw(Engine& e, const std::string& path);
int LoadState(Engine& e, const std::string& path);

// Writers shared with the snapshot: a bare file of the image, and a
// GameStateFile that packs the image when asked and when packing makes it no
// larger.
int WriteBareStateFile(Engine& e, const std::string& path, std::span<const std::uint8_t> image,
                       int prompt);
int WriteStateImage(Engine& e, const std::string& path, std::span<const std::uint8_t> image,
                    int pack, int prompt);

} // namespace korva
