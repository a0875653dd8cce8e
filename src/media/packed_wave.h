// Packed wave files: a mode word, the RIFF/WAVE header of the decoded sound,
// and a 4-bit ADPCM payload (Yamaha-style nibbles or prefix codes, or
// OKI/Dialogic nibbles), decoded whole into the PCM image the wave player takes.
//
// Supports: modes 0, 1, 2, 3, 4, 8, 9, 12 (any other mode word decodes as
// mode 0); 16-bit signed and 8-bit unsigned output, mono and stereo.
// Refuses (UnpackWaveImage): a file shorter than its 48-byte head, a header
// that is not a canonical PCM RIFF/WAVE header, or one whose channels and
// bits per sample are not the mode's output. A payload that ends early stops
// the decode: the image then holds what was decoded, with its sizes set to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korva {

constexpr std::size_t kWaveHeaderSize = 44;     // "RIFF" ... "data", u32 data size
constexpr std::size_t kPackedWaveHeadSize = 48; // the mode word and the wave header
constexpr std::size_t kWaveDataSizeOffset = 40; // of the data size in the wave header
constexpr std::uint32_t kYamahaInitialStep = 127;
constexpr std::uint32_t kYamahaMaxStep = 24576;
constexpr int kOkiMinSample = -512;
constexpr int kOkiMaxSample = 511;
constexpr int kOkiLastIndex = 48;

enum class WaveCoding { YamahaNibbles, OkiNibbles, YamahaPrefix };

// What a mode word stands for.
struct PackedWaveMode {
    WaveCoding coding = WaveCoding::YamahaNibbles;
    int channels = 1;
    int bitsPerSample = 16;
};
PackedWaveMode PackedWaveModeOf(std::uint32_t mode);

// The decoders' states, one per channel, each with its own step.
struct YamahaState {
    std::int32_t predictor = 0;
    std::uint32_t step = kYamahaInitialStep;
};
struct OkiState {
    std::int32_t sample = 0;
    int index = 0;
};
// One 4-bit code through each decoder; returns the 16-bit output sample.
std::int16_t YamahaStep(YamahaState& state, unsigned code);
std::int16_t OkiStep(OkiState& state, unsigned code);

// Decodes the payload after `header` (the 44-byte wave header inside a loaded
// packed wave, that is its offset 4) into `destination`: the header, then as
// many PCM bytes as the header's data size asks for and `destination` holds.
// Payload bytes past `source`'s end read as zero bits. Returns the PCM bytes
// written after the header.
std::size_t DecodePackedWave(std::uint32_t mode, std::span<std::uint8_t> destination,
                             std::span<const std::uint8_t> source);

// The wave image a loaded file plays as: a plain "RIFF" file unchanged, a
// packed wave decoded. None, with a one-line reason, when the file is neither.
std::optional<std::vector<std::uint8_t>> UnpackWaveImage(std::span<const std::uint8_t> file,
                                                         std::string* reason);

} // namespace korva
