// The MIDI player over the media devices: a sequencer opened per play and
// closed at its end, opened again for each repetition.
#include "media/midi_player.h"

#include "core/engine.h"
#include "media/mci_devices.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"

namespace korva {

namespace {

// A play request resolves the file name, stores the path and repeat count in e.midiState and opens
// a sequencer on it. When the notice of a successful end arrives, OnMidiNotify closes that device
// and, while CountDownRepeat allows, opens the stored path again. A nonzero deviceId marks the
// open device, so each start goes through CloseMidi first and one sequencer at most is held.
constexpr std::size_t kMaxPath = 259;

bool HasBackslash(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c == '\\')
            return true;
        // The second byte of a Shift-JIS character can be 0x5C, the backslash code. A pair such as
        // 83 5C is therefore stepped over whole, or it would pass for a folder separator.
        if (IsSjisLead(c))
            ++i;
    }
    return false;
}

bool IsFile(Engine& e, const std::string& path) {
    if (path.size() > kMaxPath)
        return false;
    auto found = e.host.Files().Stat(path);
    return found && !(found->attributes & kAttrDirectory);
}

} // namespace

std::optional<std::string> FindMediaFile(Engine& e, const std::string& name) {
    if (!HasBackslash(name)) {
        // The name is appended with nothing between, so a folder string has to end in its own
        // separator.
        for (const std::string* folder : {&e.paths.installDir, &e.paths.exeDir})
            if (!folder->empty() && IsFile(e, *folder + name))
                return *folder + name;
    }
    if (IsFile(e, name))
        return name;
    return std::nullopt;
}

int PlayMidi(Engine& e, const std::string& name, std::int32_t repeat) {
    auto path = FindMediaFile(e, name);
    if (!path)
        return 0;
    e.midiState.repeat = repeat;
    e.midiState.path = *path;
    StartMidi(e);
    return 1;
}

int StartMidi(Engine& e) {
    MidiState& m = e.midiState;
    CloseMidi(e);
    std::uint32_t id = 0;
    if (std::uint32_t err = MciOpenSequencer(e, m.path, id)) {
        e.host.DebugOutput("midi open failed: " + m.path + " (error " + std::to_string(err) + ")");
        return 1;
    }
    m.deviceId = id;
    if (MciPlay(e, id, std::nullopt, std::nullopt, true) != 0)
        CloseMidi(e);
    else
        m.playing = 1;
    return 1;
}

void CloseMidi(Engine& e) {
    MidiState& m = e.midiState;
    m.playing = 0;
    if (m.deviceId != 0) {
        MciClose(e, m.deviceId);
        m.deviceId = 0;
    }
}

void OnMidiNotify(Engine& e, std::uint32_t code, std::int32_t id) {
    MidiState& m = e.midiState;
    // A notice can name a device that has been closed since; comparing ids keeps it from ending or
    // repeating the current play.
    if (m.deviceId == 0 || static_cast<std::uint32_t>(id) != m.deviceId ||
        code != kMciNotifySuccessful)
        return;
    CloseMidi(e);
    if (!CountDownRepeat(m.repeat))
        return;
    StartMidi(e);
}

int IsMidiPlaying(Engine& e) {
    return e.midiState.playing;
}

} // namespace korva
