/*
 * Sets up SDL audio once, on demand; then SDL's callback thread renders mixer_, or without a
 * device the Mixer() calls advance it.
 */
#include "platform/desktop/desktop_audio.h"

#include <SDL.h>

#include <cstdio>

namespace korva {

namespace {

void Pull(void* userdata, Uint8* stream, int len) {
    auto* mixer = static_cast<AudioMixer*>(userdata);
    // A frame is two 16-bit samples: 4096 bytes give 1024 frames, 2048 values.
    auto frames = static_cast<std::size_t>(len) / 4;
    mixer->Render(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), frames * 2),
                  frames);
}

} // namespace

DesktopAudio::~DesktopAudio() {
    // Closing ends the callbacks, which use mixer_, before that member is destroyed.
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    if (tried_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopAudio::Open() {
    // Set before anything can fail, so a failed open is not retried.
    tried_ = true;
    silentSince_ = SDL_GetTicks();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "[debug] no audio device (%s): the game runs silently\n",
                     SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Pull;
    want.userdata = &mixer_;
    // With no changes allowed, SDL converts as needed and Pull's 4-byte frames hold.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        std::fprintf(stderr, "[debug] no audio device (%s): the game runs silently\n",
                     SDL_GetError());
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

AudioMixer& DesktopAudio::Mixer() {
    if (!tried_)
        Open();
    // The time passed is the total since Open(), not since the last call.
    if (device_ == 0)
        silent_.CatchUp(mixer_, SDL_GetTicks() - silentSince_, nullptr);
    return mixer_;
}

} // namespace korva
