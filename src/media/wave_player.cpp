/*
 * Plays one sound at a time by keeping its mixer stream id in the engine's wave slot table, where
 * zero means no sound. Starting a sound stops the old one, parses the image, adds a stream and,
 * unless the call is asynchronous, waits out the sound's length. A sound that ends by itself
 * leaves its id behind, so the id is checked against the mixer before it counts as playing.
 */
#include "media/wave_player.h"

#include "core/engine.h"
#include "platform/audio_mixer.h"

#include <string>

namespace korva {

bool PlayWaveSound(Engine& e, std::span<const std::uint8_t> image, std::uint32_t flags) {
    AudioMixer& mixer = e.host.Mixer();
    WaveSlotTable& w = e.waveSlots;
    if ((flags & kSndNoStop) && mixer.Playing(w.playingStream))
        return false;
    StopWaveSound(e);
    std::string reason;
    auto sound = ParseWaveImage(image, &reason);
    if (!sound) {
        e.host.DebugOutput("wave play failed: " + reason);
        return false;
    }
    const bool async = (flags & kSndAsync) != 0;
    const bool loop = async && (flags & kSndLoop) != 0;
    const std::uint32_t ms = sound->DurationMs();
    e.host.DebugOutput("wave play: " + std::to_string(ms) + " ms" + (loop ? ", looping" : "") +
                       (async ? "" : ", waiting for its end"));
    w.playingStream = mixer.Add(MakeWaveStream(std::move(*sound), loop), AudioChannel::Wave);
    if (!async) {
        // The only thread waits, as the system's player does, until the end.
        e.host.BusyWaitUntil(e.host.TimeGetTime() + ms);
        // If the mixer has not yet dropped the stream, the id stays so that a later stop can still
        // remove it.
        if (!e.host.Mixer().Playing(w.playingStream))
            w.playingStream = 0;
    }
    return true;
}

void StopWaveSound(Engine& e) {
    WaveSlotTable& w = e.waveSlots;
    if (w.playingStream == 0)
        return;
    AudioMixer& mixer = e.host.Mixer();
    if (mixer.Playing(w.playingStream)) {
        mixer.Remove(w.playingStream);
        e.host.DebugOutput("wave stop");
    }
    w.playingStream = 0;
}

bool IsWaveSoundPlaying(Engine& e) {
    return e.waveSlots.playingStream != 0 && e.host.Mixer().Playing(e.waveSlots.playingStream);
}

} // namespace korva
