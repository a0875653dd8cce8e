// The MIDI player: one MIDI file from disk at a time, played a number of
// times or for ever, each time from its start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korva {

struct Engine;

struct MidiState {
    std::uint32_t deviceId = 0; // 0 = none open
    std::int32_t playing = 0;
    std::int32_t repeat = 0; // 0 for ever, n times in all
    std::string path;        // Shift-JIS Windows path, at most 259 bytes
};

// The file as the media commands look for it: a name without a backslash
// under the install folder, then the program folder; else (or then) the name
// as it stands. Directories do not count. The full path, or none.
std::optional<std::string> FindMediaFile(Engine& e, const std::string& name);

// 1, or 0 when the file is not found (a playing MIDI goes on then); a file
// that does not play is logged and plays nothing.
int PlayMidi(Engine& e, const std::string& name, std::int32_t repeat);
int StartMidi(Engine& e);
void CloseMidi(Engine& e);
void OnMidiNotify(Engine& e, std::uint32_t code, std::int32_t id);
int IsMidiPlaying(Engine& e);

} // namespace korva
