// MIDI files through FluidSynth: its player timed by the samples it renders
// (no audio driver, no threads of its own), so a MIDI file takes the same
// time on the virtual clock as on a sound card.
#include "platform/media/decoded_audio.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace korva {

namespace {

struct SettingsFreer {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthFreer {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerFreer {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// FluidSynth reports to the console; the runtime reports through its log.
void QuietSynth() {
    static const bool done = [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

class MidiStream final : public AudioStream {
  public:
    std::unique_ptr<fluid_settings_t, SettingsFreer> settings;
    std::unique_ptr<fluid_synth_t, SynthFreer> synth;
    std::unique_ptr<fluid_player_t, PlayerFreer> player;

    std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) override {
        if (Ended())
            return 0;
        left_.assign(frames, 0.0f);
        right_.assign(frames, 0.0f);
        fluid_synth_write_float(synth.get(), static_cast<int>(frames), left_.data(), 0, 1,
                                right_.data(), 0, 1);
        for (std::size_t i = 0; i < frames; ++i) {
            mix[2 * i] += left_[i] * gain;
            mix[2 * i + 1] += right_[i] * gain;
        }
        return frames;
    }
    // The file's last event has played: the player itself would go on for
    // some seconds while its voices die away.
    bool Ended() const override {
        if (fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING)
            return true;
        int total = fluid_player_get_total_ticks(player.get());
        return total > 0 && fluid_player_get_current_tick(player.get()) >= total;
    }

  private:
    std::vector<float> left_, right_;
};

// The file's chunks as a Standard MIDI File has them: a header of at least
// six bytes, then at least one whole track chunk. The player itself only
// finds out later, once it is playing.
bool LooksLikeMidiFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 64u << 20 || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0 || u32(4) < 6 ||
        u32(4) > bytes.size() - 8)
        return false;
    std::size_t at = 8 + u32(4);
    while (bytes.size() - at >= 8) {
        std::uint32_t size = u32(at + 4);
        if (size > bytes.size() - at - 8)
            return false;
        if (std::memcmp(bytes.data() + at, "MTrk", 4) == 0)
            return true;
        at += 8 + size;
    }
    return false;
}

} // namespace

std::filesystem::path FindSoundFont() {
    if (const char* chosen = std::getenv("KORVA_SOUNDFONT"); chosen && *chosen)
        return chosen;
    std::error_code ec;
    for (const char* known :
         {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
          "/usr/share/sounds/sf3/default-GM.sf3"})
        if (std::filesystem::is_regular_file(known, ec))
            return known;
    return {};
}

std::unique_ptr<AudioStream> OpenMidiFile(const std::filesystem::path& file,
                                          const std::filesystem::path& soundFont,
                                          std::string* reason) {
    QuietSynth();
    auto fail = [&](const char* why) -> std::unique_ptr<AudioStream> {
        if (reason)
            *reason = why;
        return nullptr;
    };
    if (!LooksLikeMidiFile(file))
        return fail("the file is not a MIDI file");
    auto stream = std::make_unique<MidiStream>();
    stream->settings.reset(new_fluid_settings());
    if (!stream->settings)
        return fail("the synthesizer does not start");
    fluid_settings_setnum(stream->settings.get(), "synth.sample-rate", kMixRate);
    fluid_settings_setint(stream->settings.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(stream->settings.get(), "synth.lock-memory", 0);
    fluid_settings_setstr(stream->settings.get(), "player.timing-source", "sample");
    stream->synth.reset(new_fluid_synth(stream->settings.get()));
    if (!stream->synth)
        return fail("the synthesizer does not start");
    if (soundFont.empty() && reason)
        *reason = "no sound font found: the MIDI plays silently";
    if (!soundFont.empty() && fluid_synth_sfload(stream->synth.get(), soundFont.c_str(), 1) < 0 &&
        reason)
        *reason = "the sound font does not load: the MIDI plays silently";
    stream->player.reset(new_fluid_player(stream->synth.get()));
    if (!stream->player || fluid_player_add(stream->player.get(), file.c_str()) != FLUID_OK ||
        fluid_player_play(stream->player.get()) != FLUID_OK)
        return fail("the MIDI file does not play");
    return stream;
}

} // namespace korva
