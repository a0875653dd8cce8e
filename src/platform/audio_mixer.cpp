// The audio mixer, wave streams and the WAV file writer.
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {

// Little-endian whatever the host's byte order; the caller makes sure that four bytes exist at
// `at`.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Resamples linearly, position in 32.32 fixed point of source frames.
class WaveStream final : public AudioStream {
  public:
    // The step is the number of source frames per output frame in 32.32: a 22050 Hz sound gets
    // 0x80000000, half a frame, so every second output frame falls midway between two source
    // frames.
    WaveStream(WaveSound sound, bool loop)
        : sound_(std::move(sound)), frames_(sound_.Frames()), loop_(loop),
          step_((static_cast<std::uint64_t>(sound_.sampleRate) << 32) / kMixRate) {}

    std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) override {
        std::size_t done = 0;
        while (done < frames && frames_ > 0) {
            std::uint64_t index = position_ >> 32;
            if (index >= frames_) {
                if (!loop_)
                    break;
                // Subtracting the length instead of zeroing keeps the fraction, so the loop's seam
                // stays in time. The index is then tested again, as one step can exceed the length
                // of a very short sound.
                position_ -= static_cast<std::uint64_t>(frames_) << 32;
                continue;
            }
            float frac = static_cast<float>(position_ & 0xFFFFFFFFu) / 4294967296.0f;
            // The last frame blends towards the first when looping and towards itself otherwise,
            // so the neighbour is always inside the data.
            std::size_t next = index + 1 < frames_ ? index + 1 : (loop_ ? 0 : index);
            for (int c = 0; c < 2; ++c) {
                float a = Sample(index, c), b = Sample(next, c);
                mix[2 * done + static_cast<std::size_t>(c)] += (a + (b - a) * frac) * gain;
            }
            position_ += step_;
            ++done;
        }
        return done;
    }
    bool Ended() const override { return !loop_ && (position_ >> 32) >= frames_; }

  private:
    float Sample(std::size_t frame, int channel) const {
        // A mono sound gives its one sample to both sides.
        int c = sound_.channels == 2 ? channel : 0;
        if (sound_.bitsPerSample == 16) {
            std::size_t at =
                (frame * static_cast<std::size_t>(sound_.channels) + static_cast<std::size_t>(c)) *
                2;
            // The two bytes join as an int from 0 to 65535 and the cast brings the sign back: FF
            // FF becomes -1.
            auto v = static_cast<std::int16_t>(sound_.data[at] | sound_.data[at + 1] << 8);
            return static_cast<float>(v) / 32768.0f;
        }
        std::size_t at =
            frame * static_cast<std::size_t>(sound_.channels) + static_cast<std::size_t>(c);
        // 8-bit samples are unsigned around 128: 0 gives -1.0, 128 gives silence and 255 just
        // under 1.0.
        return static_cast<float>(sound_.data[at] - 128) / 128.0f;
    }

    // Must stay declared before frames_ and step_, whose initialisers read it; members are
    // initialised in declaration order.
    WaveSound sound_;
    std::size_t frames_;
    bool loop_;
    std::uint64_t step_;
    std::uint64_t position_ = 0;
};

void PutU32(std::ofstream& f, std::uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    f.write(b, 4);
}

} // namespace

std::uint32_t WaveSound::DurationMs() const {
    if (sampleRate == 0)
        return 0;
    // Rounding up keeps a wait of this length from ending before the sound: 22051 frames at 22050
    // Hz give 1001 ms. The 64-bit product keeps long sounds from overflowing.
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(Frames()) * 1000 + sampleRate - 1) / sampleRate);
}

std::optional<WaveSound> ParseWaveImage(std::span<const std::uint8_t> image, std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<WaveSound> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 ||
        std::memcmp(image.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE image");
    WaveSound sound;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= image.size()) {
        std::uint32_t size = U32(image, at + 4);
        std::size_t body = at + 8;
        // Bytes of this chunk really present; the reads below are bounded by this and not by the
        // stated size.
        std::size_t avail = std::min<std::size_t>(size, image.size() - body);
        if (std::memcmp(image.data() + at, "fmt ", 4) == 0) {
            if (avail < 16)
                return fail("wave format chunk too short");
            if (U16(image, body) != 1)
                return fail("wave sound is not PCM");
            sound.channels = U16(image, body + 2);
            sound.sampleRate = U32(image, body + 4);
            sound.bitsPerSample = U16(image, body + 14);
            // Later code relies on these limits: Frames() divides by the sample size, DurationMs()
            // by the rate, and Sample() knows only these layouts.
            if ((sound.channels != 1 && sound.channels != 2) ||
                (sound.bitsPerSample != 8 && sound.bitsPerSample != 16) || sound.sampleRate == 0 ||
                sound.sampleRate > 192000)
                return fail("wave format this player does not take");
            haveFormat = true;
        } else if (std::memcmp(image.data() + at, "data", 4) == 0) {
            if (!haveFormat)
                return fail("wave data before its format");
            sound.data.assign(image.begin() + static_cast<std::ptrdiff_t>(body),
                              image.begin() + static_cast<std::ptrdiff_t>(body + avail));
            return sound;
        }
        // Nothing can follow a cut-off chunk, and stopping here keeps the next position within one
        // byte of the image's end.
        if (avail < size)
            break;
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a 5-byte chunk
        // with its body at 20 puts the next one at 26.
        at = body + size + (size & 1);
    }
    return fail("wave image without data");
}

std::unique_ptr<AudioStream> MakeWaveStream(WaveSound sound, bool loop) {
    return std::make_unique<WaveStream>(std::move(sound), loop);
}

AudioMixer::StreamId AudioMixer::Add(std::unique_ptr<AudioStream> stream, AudioChannel channel) {
    std::lock_guard<std::mutex> hold(lock_);
    StreamId id = nextId_++;
    // When the counter wraps, zero is skipped because it means no stream.
    if (nextId_ == 0)
        nextId_ = 1;
    streams_.push_back({id, channel, std::move(stream)});
    return id;
}

void AudioMixer::Remove(StreamId id) {
    std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(streams_, [id](const Entry& e) { return e.id == id; });
}

bool AudioMixer::Playing(StreamId id) const {
    std::lock_guard<std::mutex> hold(lock_);
    return id != 0 && std::any_of(streams_.begin(), streams_.end(),
                                  [id](const Entry& e) { return e.id == id; });
}

bool AudioMixer::Idle() const {
    std::lock_guard<std::mutex> hold(lock_);
    return streams_.empty();
}

void AudioMixer::SetChannelGain(AudioChannel channel, float gain) {
    std::lock_guard<std::mutex> hold(lock_);
    gains_[static_cast<std::size_t>(channel)] = std::clamp(gain, 0.0f, 1.0f);
}

float AudioMixer::ChannelGain(AudioChannel channel) const {
    std::lock_guard<std::mutex> hold(lock_);
    return gains_[static_cast<std::size_t>(channel)];
}

void AudioMixer::Render(std::span<std::int16_t> out, std::size_t frames) {
    std::lock_guard<std::mutex> hold(lock_);
    // Frames that `out` cannot hold are not mixed, so the streams do not advance past them.
    frames = std::min(frames, out.size() / 2);
    scratch_.assign(frames * 2, 0.0f);
    // Mixing happens inside the predicate, so a stream that runs out is heard to its last frame
    // and dropped in the same pass. Ended() catches one that finishes exactly at the block's end,
    // which would otherwise count as playing until the next render.
    std::erase_if(streams_, [&](Entry& e) {
        float gain = gains_[static_cast<std::size_t>(e.channel)];
        return e.stream->MixInto(scratch_, frames, gain) < frames || e.stream->Ended();
    });
    for (std::size_t i = 0; i < frames * 2; ++i) {
        // The streams are summed as floats and clipped only here, so loud sounds together saturate
        // instead of wrapping round. Scaling by 32767 keeps +1.0 within 16 bits.
        float v = std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<std::int16_t>(v);
    }
}

WavFileWriter::WavFileWriter(const std::string& path) : file_(path, std::ios::binary) {
    // The header is written again with the sizes when the file is closed.
    char header[44] = {};
    // These zero bytes hold the header's place, so Close can write over them without moving the
    // samples.
    file_.write(header, sizeof header);
}

void WavFileWriter::Write(std::span<const std::int16_t> samples) {
    std::vector<char> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto u = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    dataBytes_ += bytes.size();
}

bool WavFileWriter::Close() {
    if (!file_.is_open())
        return false;
    // Capped so that the RIFF size below, 36 more, still fits 32 bits.
    auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes_, 0xFFFFFFD0u));
    file_.seekp(0);
    file_.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36.
    PutU32(file_, 36 + data);
    file_.write("WAVEfmt ", 8);
    PutU32(file_, 16);
    // Two 16-bit fields go out as one value; the low half is written first, so the format tag
    // precedes the channel count.
    PutU32(file_, 1 | 2u << 16); // PCM, two channels
    PutU32(file_, kMixRate);
    PutU32(file_, kMixRate * 4);
    PutU32(file_, 4 | 16u << 16); // block align 4, 16 bits
    file_.write("data", 4);
    PutU32(file_, data);
    bool ok = file_.good();
    file_.close();
    return ok;
}

void ClockedAudioRenderer::CatchUp(AudioMixer& mixer, std::uint64_t elapsedMs,
                                   WavFileWriter* sink) {
    constexpr std::size_t kChunk = 4096;
    // Computed from the whole elapsed time, so rounding never adds up: 1 ms gives 44 frames, but
    // 10 ms give 441 and not 440.
    const std::uint64_t target = elapsedMs * kMixRate / 1000;
    while (rendered_ < target) {
        auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, target - rendered_));
        // Skipping ahead is allowed only without a sink; a file needs the silence written to keep
        // later sounds at their time. The test runs before each chunk, so the skip also happens
        // once the last stream ends midway.
        if (!sink && mixer.Idle()) {
            rendered_ = target; // nothing plays and nobody listens
            break;
        }
        buffer_.resize(frames * 2);
        mixer.Render(buffer_, frames);
        if (sink)
            sink->Write(buffer_);
        rendered_ += frames;
    }
}

} // namespace korva
