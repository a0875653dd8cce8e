// Audio files through FFmpeg's libraries: the first audio stream decoded and
// resampled to the mixer's 44100 Hz stereo, in float.
#include "platform/media/decoded_audio.h"

#include "platform/media/ffmpeg_handles.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <limits>
#include <vector>

namespace korva {

namespace {

using namespace ffmpeg;

struct OpenedAudio {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    int stream = -1;
};

std::optional<OpenedAudio> OpenFirstAudio(const std::filesystem::path& file, std::string* reason) {
    QuietLibraries();
    auto fail = [&](const char* why) -> std::optional<OpenedAudio> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0)
        return fail("the file does not open as media");
    OpenedAudio a;
    a.format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return fail("the media's streams cannot be read");
    const AVCodec* decoder = nullptr;
    a.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (a.stream < 0 || !decoder)
        return fail("the file has no audio the decoders know");
    a.codec.reset(avcodec_alloc_context3(decoder));
    if (!a.codec ||
        avcodec_parameters_to_context(a.codec.get(), raw->streams[a.stream]->codecpar) < 0 ||
        avcodec_open2(a.codec.get(), decoder, nullptr) < 0)
        return fail("the audio decoder does not start");
    return a;
}

// A resampler from the given input to the mixer's stereo float; none when
// the input is not one it takes.
SwrPtr MakeResampler(const AVChannelLayout& layout, int format, int rate) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    if (layout.nb_channels > 0)
        av_channel_layout_copy(&in, &layout);
    else
        av_channel_layout_default(&in, 1);
    SwrContext* raw = nullptr;
    int r = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, 44100, &in,
                                static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    SwrPtr swr(raw);
    if (r < 0 || !swr || swr_init(swr.get()) < 0)
        return nullptr;
    return swr;
}

// What a resampler was made for: a decoded frame of another shape (a
// stream that changes its channels or rate part way) needs a new one.
struct ResamplerInput {
    int format = -1, rate = 0, channels = 0;
    bool operator==(const ResamplerInput&) const = default;
};

class FileAudioStream final : public AudioStream {
  public:
    FileAudioStream(OpenedAudio audio, SwrPtr swr, std::uint64_t skip, std::uint64_t frames)
        : audio_(std::move(audio)), swr_(std::move(swr)), packet_(av_packet_alloc()),
          frame_(av_frame_alloc()), skip_(skip), remaining_(frames) {
        const AVCodecContext* c = audio_.codec.get();
        input_ = {c->sample_fmt, c->sample_rate,
                  c->ch_layout.nb_channels > 0 ? c->ch_layout.nb_channels : 1};
    }

    bool Usable() const { return packet_ && frame_; }

    std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) override {
        std::size_t done = 0;
        while (done < frames && remaining_ > 0) {
            if (pos_ == pending_.size() && !Refill())
                break;
            std::size_t have = (pending_.size() - pos_) / 2;
            if (skip_ > 0) {
                std::size_t drop = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, have));
                pos_ += drop * 2;
                skip_ -= drop;
                continue;
            }
            std::size_t n =
                std::min<std::size_t>({have, frames - done,
                                       static_cast<std::size_t>(std::min<std::uint64_t>(
                                           remaining_, std::numeric_limits<std::size_t>::max()))});
            for (std::size_t i = 0; i < n * 2; ++i)
                mix[done * 2 + i] += pending_[pos_ + i] * gain;
            pos_ += n * 2;
            done += n;
            remaining_ -= n;
        }
        return done;
    }
    bool Ended() const override { return remaining_ == 0 || (ended_ && pos_ == pending_.size()); }

  private:
    // The next decoded frames into `pending_`; false at the end or on an error.
    bool Refill() {
        pending_.clear();
        pos_ = 0;
        while (!ended_) {
            int r = avcodec_receive_frame(audio_.codec.get(), frame_.get());
            if (r == 0) {
                if (Accepts(*frame_))
                    Convert(const_cast<const std::uint8_t**>(frame_->extended_data),
                            frame_->nb_samples);
                av_frame_unref(frame_.get());
                if (!pending_.empty())
                    return true;
                continue;
            }
            if (r != AVERROR(EAGAIN)) {
                // The decoder is drained (or broken): what the resampler holds ends it.
                ended_ = true;
                Convert(nullptr, 0);
                return !pending_.empty();
            }
            if (av_read_frame(audio_.format.get(), packet_.get()) < 0) {
                avcodec_send_packet(audio_.codec.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == audio_.stream)
                avcodec_send_packet(audio_.codec.get(), packet_.get()); // a bad packet is skipped
            av_packet_unref(packet_.get());
        }
        return false;
    }

    // True when the resampler takes the frame as it is, made anew for it
    // when its shape changed; false for a frame no resampler takes.
    bool Accepts(const AVFrame& frame) {
        ResamplerInput shape{frame.format, frame.sample_rate, frame.ch_layout.nb_channels};
        if (shape == input_)
            return true;
        if (shape.channels <= 0 || shape.rate <= 0)
            return false;
        Convert(nullptr, 0); // what the old one holds plays first
        SwrPtr next = MakeResampler(frame.ch_layout, frame.format, frame.sample_rate);
        if (!next)
            return false;
        swr_ = std::move(next);
        input_ = shape;
        return true;
    }

    void Convert(const std::uint8_t** in, int samples) {
        int room = swr_get_out_samples(swr_.get(), samples);
        if (room <= 0)
            return;
        std::vector<float> out(static_cast<std::size_t>(room) * 2);
        std::uint8_t* outPlane = reinterpret_cast<std::uint8_t*>(out.data());
        int got = swr_convert(swr_.get(), &outPlane, room, in, samples);
        if (got > 0)
            pending_.insert(pending_.end(), out.begin(), out.begin() + got * 2);
    }

    OpenedAudio audio_;
    SwrPtr swr_;
    ResamplerInput input_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    std::vector<float> pending_;
    std::size_t pos_ = 0;
    std::uint64_t skip_;
    std::uint64_t remaining_;
    bool ended_ = false;
};

} // namespace

std::optional<std::uint64_t> ProbeAudioFile(const std::filesystem::path& file,
                                            std::string* reason) {
    auto audio = OpenFirstAudio(file, reason);
    if (!audio)
        return std::nullopt;
    const AVStream* s = audio->format->streams[audio->stream];
    if (s->duration > 0 && s->time_base.den > 0)
        return static_cast<std::uint64_t>(av_rescale_q(s->duration, s->time_base, {1, 44100}));
    if (audio->format->duration > 0)
        return static_cast<std::uint64_t>(
            av_rescale_q(audio->format->duration, {1, AV_TIME_BASE}, {1, 44100}));
    // No length in the container: the sound is counted by decoding it.
    auto stream = OpenAudioFile(file, 0, std::nullopt, reason);
    if (!stream)
        return std::nullopt;
    std::vector<float> scratch(2 * 4096);
    std::uint64_t total = 0;
    for (std::size_t n; (n = stream->MixInto(scratch, 4096, 0.0f)) > 0;)
        total += n;
    return total;
}

std::unique_ptr<AudioStream> OpenAudioFile(const std::filesystem::path& file, std::uint64_t skip,
                                           std::optional<std::uint64_t> frames,
                                           std::string* reason) {
    auto audio = OpenFirstAudio(file, reason);
    if (!audio)
        return nullptr;
    SwrPtr swr =
        MakeResampler(audio->codec->ch_layout, audio->codec->sample_fmt, audio->codec->sample_rate);
    if (!swr) {
        if (reason)
            *reason = "the sound cannot be resampled";
        return nullptr;
    }
    auto stream = std::make_unique<FileAudioStream>(
        std::move(*audio), std::move(swr), skip,
        frames.value_or(std::numeric_limits<std::uint64_t>::max()));
    if (!stream->Usable()) {
        if (reason)
            *reason = "out of memory";
        return nullptr;
    }
    return stream;
}

} // namespace korva
