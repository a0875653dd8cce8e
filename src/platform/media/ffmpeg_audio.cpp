// Audio files through FFmpeg's libraries: the first audio stream decoded and
// resampled to the mixer's 44100 Hz stereo, in float.
#include "platform/media/decoded_audio.h"

#include "platform/media/ffmpeg_handles.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace korva {

namespace {

using namespace ffmpeg;

struct OpenedAudio {
    FormatPtr format;
    CodecPtr codec;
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

    // Goes to mixer frame `skip`, so that the mixer's calls only ever play:
    // when `seek`, a seek near it first, then decoding up to the exact frame.
    // False when the seek lost its place (the caller then opens the file
    // afresh and decodes from its start). Where the file cannot seek, all
    // the decoding up to the frame is done here too, at once, on the
    // opener's thread: a pause there costs the script a moment, while the
    // same work in bounded steps inside the mixer's calls would start the
    // sound late by that much and shift the whole range against its time.
    bool GoToStart(bool seek) {
        if (seek && skip_ > 0 && !SeekNear())
            return false;
        while (skip_ > 0) {
            int budget = kPacketsPerCall;
            if (pos_ == pending_.size() && Refill(budget) == Fill::End)
                return !lost_;
            std::size_t have = (pending_.size() - pos_) / 2;
            std::size_t drop = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, have));
            pos_ += drop * 2;
            skip_ -= drop;
        }
        return true;
    }

    std::size_t MixInto(std::span<float> mix, std::size_t frames, float gain) override {
        int budget = kPacketsPerCall;
        std::size_t done = 0;
        while (done < frames && remaining_ > 0) {
            if (pos_ == pending_.size()) {
                const Fill fill = Refill(budget);
                if (fill == Fill::End)
                    break;
                // The call's share of reading is spent: the rest of it is
                // silence, and the sound goes on at the next call.
                if (fill == Fill::Later)
                    return frames;
            }
            std::size_t have = (pending_.size() - pos_) / 2;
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

    // The frames of the whole sound from here on, decoded to count them; off
    // the mixer's thread, so with no bound on the reading.
    std::uint64_t CountRest() {
        std::uint64_t total = (pending_.size() - pos_) / 2;
        while (true) {
            int budget = kPacketsPerCall;
            const Fill fill = Refill(budget);
            if (fill == Fill::End)
                return total;
            total += pending_.size() / 2;
            pos_ = pending_.size();
        }
    }

  private:
    enum class Fill { Sound, End, Later };

    // Seeks to a point before mixer frame `skip_` and leaves `skip_` at the
    // frames to drop from there. A file that cannot seek (or a point near its
    // start) is left where it is, to be decoded from the start; false when
    // the seek failed.
    //
    // From the point on, the samples are those decoding from the start gives:
    // bit for bit for PCM and lossless codecs, whose frames stand alone.
    // Lossy codecs get a lead of decoded sound before the point to rebuild
    // what their frames borrow from earlier ones (the overlap of their
    // transforms, MP3's bit reservoir); their samples are then as close as
    // the codec's own seeking allows, which for MP3 and Vorbis is exact once
    // the container's timestamps are.
    //
    // The resampler too starts early, on an input sample that falls on a
    // mixer frame, so that once it has been fed its filter's length it gives
    // the values it gives when fed from the start.
    bool SeekNear() {
        AVFormatContext* format = audio_.format.get();
        const AVStream* st = format->streams[audio_.stream];
        const AVCodecParameters& par = *st->codecpar;
        const std::int64_t rate = input_.rate;
        if (!format->pb || !(format->pb->seekable & AVIO_SEEKABLE_NORMAL) || rate <= 0 ||
            st->time_base.num <= 0 || st->time_base.den <= 0)
            return true;
        // Input samples per whole number of mixer frames.
        const std::int64_t period = rate / std::gcd(rate, std::int64_t{kMixRate});
        const std::int64_t frames = period * kMixRate / rate;
        const std::int64_t lead = input_.rate == static_cast<int>(kMixRate) ? 0 : 256 + period;
        const std::int64_t skip = static_cast<std::int64_t>(
            std::min<std::uint64_t>(skip_, std::numeric_limits<std::int64_t>::max() / rate));
        // The first input sample given to the resampler: on a mixer frame.
        const std::int64_t start =
            std::max<std::int64_t>(0, skip * rate / kMixRate - lead) / period * period;
        const std::int64_t seekTo = start - WarmUpSamples(par);
        if (seekTo <= 0)
            return true; // near enough to the start to decode from there
        origin_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        const std::int64_t ts =
            origin_ + av_rescale_q(seekTo, {1, static_cast<int>(rate)}, st->time_base);
        if (av_seek_frame(format, audio_.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(audio_.codec.get());
        dropInput_ = start;
        locating_ = true;
        skip_ -= static_cast<std::uint64_t>(start / period * frames);
        return true;
    }

    // Samples a decoder needs before the first one it gives rightly after a
    // seek: none for PCM and lossless codecs; for lossy ones their preroll or
    // sixteen frames, whichever is more.
    static std::int64_t WarmUpSamples(const AVCodecParameters& par) {
        const AVCodecDescriptor* d = avcodec_descriptor_get(par.codec_id);
        if (d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY))
            return 0;
        const std::int64_t frame = par.frame_size > 0 ? par.frame_size : 2048;
        return std::max<std::int64_t>(par.seek_preroll, 16 * frame);
    }

    // The input samples of a decoded frame still to be dropped before the
    // resampler starts; the first frame after a seek says where it is. False
    // when it cannot say, or lies past the point the seek was for.
    bool Locate(const AVFrame& frame, int& offset) {
        offset = 0;
        if (locating_) {
            locating_ = false;
            const std::int64_t pts = frame.best_effort_timestamp;
            const AVStream* st = audio_.format->streams[audio_.stream];
            if (pts == AV_NOPTS_VALUE || frame.sample_rate != input_.rate)
                return false;
            const std::int64_t at =
                av_rescale_q(pts - origin_, st->time_base, {1, frame.sample_rate});
            if (at > dropInput_)
                return false;
            dropInput_ -= at;
        }
        offset = static_cast<int>(std::min<std::int64_t>(dropInput_, frame.nb_samples));
        dropInput_ -= offset;
        return true;
    }

    // The next decoded frames into `pending_`: End at the end or on an
    // error, Later when `budget` packets were read without sound.
    Fill Refill(int& budget) {
        pending_.clear();
        pos_ = 0;
        while (!ended_) {
            int r = avcodec_receive_frame(audio_.codec.get(), frame_.get());
            if (r == 0) {
                int offset = 0;
                if (!Locate(*frame_, offset)) {
                    lost_ = ended_ = true;
                    av_frame_unref(frame_.get());
                    return Fill::End;
                }
                if (offset < frame_->nb_samples && Accepts(*frame_))
                    Convert(SamplesFrom(*frame_, offset), frame_->nb_samples - offset);
                av_frame_unref(frame_.get());
                if (!pending_.empty())
                    return Fill::Sound;
                continue;
            }
            if (r != AVERROR(EAGAIN)) {
                // The decoder is drained (or broken): what the resampler holds ends it.
                ended_ = true;
                Convert(nullptr, 0);
                return pending_.empty() ? Fill::End : Fill::Sound;
            }
            if (budget-- <= 0)
                return Fill::Later;
            if (av_read_frame(audio_.format.get(), packet_.get()) < 0) {
                avcodec_send_packet(audio_.codec.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == audio_.stream)
                avcodec_send_packet(audio_.codec.get(), packet_.get()); // a bad packet is skipped
            av_packet_unref(packet_.get());
        }
        return Fill::End;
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

    // The frame's samples from `offset` on, as the resampler takes them.
    const std::uint8_t** SamplesFrom(const AVFrame& frame, int offset) {
        const int channels = std::max(1, frame.ch_layout.nb_channels);
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const bool planar = av_sample_fmt_is_planar(format);
        const int step = av_get_bytes_per_sample(format) * offset * (planar ? 1 : channels);
        planes_.assign(frame.extended_data, frame.extended_data + (planar ? channels : 1));
        for (const std::uint8_t*& plane : planes_)
            plane += step;
        return planes_.data();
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
    PacketPtr packet_;
    FramePtr frame_;
    std::vector<float> pending_;
    std::size_t pos_ = 0;
    std::vector<const std::uint8_t*> planes_;
    std::uint64_t skip_;
    std::uint64_t remaining_;
    bool ended_ = false;
    // After a seek: the stream's first timestamp, the input samples still to
    // drop before the resampler, whether the next frame says where the seek
    // landed, and whether it landed where it cannot be placed.
    std::int64_t origin_ = 0;
    std::int64_t dropInput_ = 0;
    bool locating_ = false;
    bool lost_ = false;
};

std::unique_ptr<FileAudioStream> MakeFileStream(OpenedAudio audio, std::uint64_t skip,
                                                std::uint64_t frames, std::string* reason) {
    SwrPtr swr =
        MakeResampler(audio.codec->ch_layout, audio.codec->sample_fmt, audio.codec->sample_rate);
    if (!swr) {
        if (reason)
            *reason = "the sound cannot be resampled";
        return nullptr;
    }
    auto stream = std::make_unique<FileAudioStream>(std::move(audio), std::move(swr), skip, frames);
    if (!stream->Usable()) {
        if (reason)
            *reason = "out of memory";
        return nullptr;
    }
    return stream;
}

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
    auto stream =
        MakeFileStream(std::move(*audio), 0, std::numeric_limits<std::uint64_t>::max(), reason);
    if (!stream)
        return std::nullopt;
    return stream->CountRest();
}

std::unique_ptr<AudioStream> OpenAudioFile(const std::filesystem::path& file, std::uint64_t skip,
                                           std::optional<std::uint64_t> frames,
                                           std::string* reason) {
    const std::uint64_t length = frames.value_or(std::numeric_limits<std::uint64_t>::max());
    for (bool seek : {true, false}) {
        auto audio = OpenFirstAudio(file, reason);
        if (!audio)
            return nullptr;
        auto stream = MakeFileStream(std::move(*audio), skip, length, reason);
        if (!stream || stream->GoToStart(seek))
            return stream;
        // The seek lost its place: decoded from the start instead.
    }
    return nullptr;
}

} // namespace korva
