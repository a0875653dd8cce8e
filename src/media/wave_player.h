// The system's wave sound player: one sound at a time from a RIFF/WAVE image
// in memory, played through the host's mixer.
#pragma once

#include <cstdint>
#include <span>

namespace korva {

struct Engine;

// The player's flags.
constexpr std::uint32_t kSndAsync = 0x01;  // return at once; else when the sound has ended
constexpr std::uint32_t kSndMemory = 0x04; // the sound is an image in memory
constexpr std::uint32_t kSndLoop = 0x08;   // with kSndAsync: repeat until stopped
constexpr std::uint32_t kSndNoStop = 0x10; // leave a playing sound alone

// Plays the image (stopping the sound that plays, unless kSndNoStop asks to
// leave it, which fails). False when nothing was played.
bool PlayWaveSound(Engine& e, std::span<const std::uint8_t> image, std::uint32_t flags);
void StopWaveSound(Engine& e);
bool IsWaveSoundPlaying(Engine& e);

} // namespace korva
