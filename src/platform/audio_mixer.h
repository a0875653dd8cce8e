// The program's own audio mixer. Every sound source (wave sounds, and the
// music, disc and movie players) is a stream into it; it mixes them into
// 44100 Hz 16-bit stereo, which a backend hands to its audio device (desktop)
// or renders on the virtual clock into a file (headless). Each stream plays on
// one of the volume channels, whose gains the volume system sets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korva {

constexpr std::uint32_t kMixRate = 44100;

enum class AudioChannel { Wave = 0, Midi = 1, Cd = 2, Video = 3 };
constexpr int kAudioChannels = 4;

// A source of stereo frames at kMixRate.
class AudioStream {
  public:
    virtual ~AudioStream() = default;
    // Adds up to `frames` frames, each scaled by `gain`, to `mix` (interleaved
    // left, right); returns how many it had. Fewer than asked means it ended.
    virtual std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) = 0;
    // Nothing is left to play (a stream that knows it can say so before it
    // is asked for more).
    virtual bool Ended() const { return false; }
};

// The PCM of a RIFF/WAVE image: 8-bit unsigned or 16-bit signed, mono or
// stereo, at any rate.
struct WaveSound {
    int channels = 1;
    int bitsPerSample = 16;
    std::uint32_t sampleRate = 22050;
    std::vector<std::uint8_t> data;
    std::size_t Frames() const {
        return data.size() / static_cast<std::size_t>(channels * bitsPerSample / 8);
    }
    // Playing time in milliseconds, rounded up.
    std::uint32_t DurationMs() const;
};
// None, with a one-line reason, when the image is not a PCM wave file. A data
// chunk that runs past the image's end plays what is there.
std::optional<WaveSound> ParseWaveImage(std::span<const std::uint8_t> image, std::string* reason);
// A wave sound resampled (linearly) to the mix rate; `loop` repeats it.
std::unique_ptr<AudioStream> MakeWaveStream(WaveSound sound, bool loop);

class AudioMixer {
  public:
    using StreamId = std::uint32_t; // 0 = none

    StreamId Add(std::unique_ptr<AudioStream> stream, AudioChannel channel);
    void Remove(StreamId id);
    // Still playing: added and neither removed nor ended.
    bool Playing(StreamId id) const;
    bool Idle() const;
    void SetChannelGain(AudioChannel channel, float gain);
    float ChannelGain(AudioChannel channel) const;
    // Mixes the next `frames` frames into `out` (interleaved stereo) and drops
    // the streams that ended; safe to call from an audio device's thread.
    void Render(std::span<std::int16_t> out, std::size_t frames);

  private:
    struct Entry {
        StreamId id;
        AudioChannel channel;
        std::unique_ptr<AudioStream> stream;
    };
    mutable std::mutex lock_;
    std::vector<Entry> streams_;
    std::array<float, kAudioChannels> gains_{1.0f, 1.0f, 1.0f, 1.0f};
    StreamId nextId_ = 1;
    std::vector<float> scratch_;
};

// Writes a 44100 Hz 16-bit stereo WAV file as frames come, and fixes its
// sizes when closed.
class WavFileWriter {
  public:
    explicit WavFileWriter(const std::string& path);
    bool Ok() const { return file_.good(); }
    void Write(std::span<const std::int16_t> frames);
    // Writes the final sizes; false when anything failed.
    bool Close();

  private:
    std::ofstream file_;
    std::uint64_t dataBytes_ = 0;
};

// Renders a mixer on a clock where no audio device pulls it (the headless
// backend's virtual clock; the desktop's when it has no device): everything
// up to `elapsedMs` after the start, into `sink` when there is one, so that
// streams end when their time has come.
class ClockedAudioRenderer {
  public:
    void CatchUp(AudioMixer& mixer, std::uint64_t elapsedMs, WavFileWriter* sink);

  private:
    std::uint64_t rendered_ = 0; // frames
    std::vector<std::int16_t> buffer_;
};

} // namespace korva
