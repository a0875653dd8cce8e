// The desktop's sound output: the mixer pulled by SDL's audio device, which
// opens the first time a sound wants the mixer. Without a device the mixer
// runs on the wall clock, silently, so that sounds still end in time.
#pragma once

#include "platform/audio_mixer.h"

#include <cstdint>

namespace korva {

class DesktopAudio {
  public:
    DesktopAudio() = default;
    ~DesktopAudio();
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    AudioMixer& Mixer();
    // The same mixer without opening the device, for its channel gains.
    AudioMixer& MixerForGains() { return mixer_; }

  private:
    void Open();

    AudioMixer mixer_;
    std::uint32_t device_ = 0; // SDL's device id; 0 = none
    bool tried_ = false;
    std::uint32_t silentSince_ = 0;
    ClockedAudioRenderer silent_;
};

} // namespace korva
