// Sound from media files, decoded for the mixer: any audio file the system's
// decoders read (FFmpeg), and MIDI files rendered through a General MIDI
// sound font (FluidSynth). Only the project's own types cross this header.
#pragma once

#include "platform/audio_mixer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korva {

// The length of an audio file's first audio stream, in mixer frames; none
// (with a reason) when the file does not open as sound.
std::optional<std::uint64_t> ProbeAudioFile(const std::filesystem::path& file, std::string* reason);

// The file's sound from mixer frame `skip` on, at most `frames` frames
// (everything that is left when frames is none); none when it does not open.
// Reaching `skip` is done here, by a seek where the file allows, so the
// stream's calls only play. A file that fails to decode part way ends there.
std::unique_ptr<AudioStream> OpenAudioFile(const std::filesystem::path& file, std::uint64_t skip,
                                           std::optional<std::uint64_t> frames,
                                           std::string* reason);

// The sound font for MIDI: KORVA_SOUNDFONT when it is set, else the small
// General MIDI font of the system's packages; empty when there is none.
std::filesystem::path FindSoundFont();

// A MIDI file played from its start through the sound font (silently, with
// the file's own timing, when the font is missing); none when the file is
// not a MIDI file. The stream ends when the file's last event has played.
std::unique_ptr<AudioStream> OpenMidiFile(const std::filesystem::path& file,
                                          const std::filesystem::path& soundFont,
                                          std::string* reason);

} // namespace korva
