// Movies through FFmpeg's libraries: the main video stream (the first one a
// decoder knows; cover pictures left out) decoded forwards and scaled with
// libswscale into the caller's framebuffer; the main audio stream, from a
// second opening of the file, through the audio file decoder.
// Refused: files that do not open, have no picture that decodes, or whose
// pictures are empty or larger than kMaxClientExtent on a side. A movie that
// breaks part way ends there with its last picture.
#include "platform/media/video_file.h"

#include "platform/media/decoded_audio.h"
#include "platform/media/ffmpeg_handles.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace korva {

namespace {

using namespace ffmpeg;

// Packets one call may read, so that a file of packets that never make a
// picture cannot hold a caller: far more than any real movie needs between
// two pictures.
constexpr int kPacketsPerCall = 8192;
// Packets read to count the pictures of a movie whose container gives no
// length.
constexpr int kPacketsToMeasure = 1 << 20;

bool SaneExtent(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxClientExtent && h <= kMaxClientExtent;
}

double RateOf(AVRational r) {
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

// `b` - `a` in the stream's time base as milliseconds; none when either is
// missing or the difference does not fit.
std::optional<std::int64_t> MsBetween(std::int64_t a, std::int64_t b, AVRational tb) {
    std::int64_t diff = 0;
    if (a == AV_NOPTS_VALUE || b == AV_NOPTS_VALUE || __builtin_sub_overflow(b, a, &diff) ||
        tb.num <= 0 || tb.den <= 0)
        return std::nullopt;
    std::int64_t ms = av_rescale_q_rnd(
        diff, tb, {1, 1000}, static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (ms == INT64_MIN || ms == INT64_MAX)
        return std::nullopt;
    return ms;
}

std::uint32_t ClampMs(std::int64_t ms) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
}

struct OpenedVideo {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
};

std::optional<OpenedVideo> OpenFirstVideo(const std::filesystem::path& file, std::string* reason) {
    QuietLibraries();
    auto fail = [&](const char* why) -> std::optional<OpenedVideo> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0)
        return fail("the file does not open as a movie");
    OpenedVideo v;
    v.format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return fail("the movie's streams cannot be read");
    const AVCodec* decoder = nullptr;
    v.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (v.stream < 0 || !decoder)
        return fail("the file has no pictures the decoders know");
    const AVCodecParameters* par = raw->streams[v.stream]->codecpar;
    if (!SaneExtent(par->width, par->height))
        return fail("the movie's picture size is empty or too large");
    v.codec.reset(avcodec_alloc_context3(decoder));
    if (!v.codec || avcodec_parameters_to_context(v.codec.get(), par) < 0)
        return fail("the picture decoder does not start");
    // One thread: pictures come in step with the caller, and a broken file
    // costs one core at most. The pixel bound keeps a lying stream header
    // from reaching an allocation.
    v.codec->thread_count = 1;
    v.codec->max_pixels = static_cast<std::int64_t>(kMaxClientExtent) * kMaxClientExtent;
    if (avcodec_open2(v.codec.get(), decoder, nullptr) < 0)
        return fail("the picture decoder does not start");
    return v;
}

bool HasSound(const AVFormatContext* format) {
    const AVCodec* decoder = nullptr;
    return av_find_best_stream(const_cast<AVFormatContext*>(format), AVMEDIA_TYPE_AUDIO, -1, -1,
                               &decoder, 0) >= 0 &&
           decoder;
}

// How long the pictures last (each packet of the picture stream is one
// picture, lasting its own duration or else a frame at `rate`) and how many
// there are, read from a fresh opening of the file.
struct PictureSpan {
    std::int64_t ms = 0;
    std::int64_t count = 0;
};
std::optional<PictureSpan> MeasurePictures(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    FormatPtr format(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return std::nullopt;
    int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    PacketPtr packet(av_packet_alloc());
    if (stream < 0 || !packet)
        return std::nullopt;
    const AVStream* s = raw->streams[stream];
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    std::int64_t frame =
        rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), s->time_base) : 0;
    std::int64_t total = 0;
    PictureSpan span;
    for (int n = 0; n < kPacketsToMeasure && av_read_frame(raw, packet.get()) >= 0; ++n) {
        if (packet->stream_index == stream) {
            ++span.count;
            std::int64_t step = packet->duration > 0 ? packet->duration : frame;
            if (step > 0 && total <= INT64_MAX - step)
                total += step;
        }
        av_packet_unref(packet.get());
    }
    if (auto ms = MsBetween(0, total, s->time_base))
        span.ms = *ms;
    return span;
}

class FfmpegVideoFile final : public VideoFile {
  public:
    FfmpegVideoFile(std::filesystem::path file, OpenedVideo video)
        : file_(std::move(file)), video_(std::move(video)), packet_(av_packet_alloc()),
          current_(av_frame_alloc()), next_(av_frame_alloc()) {}

    // Reads the first picture and what the container says of the movie;
    // false (with a reason) when no picture decodes.
    bool Start(std::string* reason) {
        auto fail = [&](const char* why) {
            if (reason)
                *reason = why;
            return false;
        };
        if (!packet_ || !current_ || !next_)
            return fail("out of memory");
        int budget = kPacketsPerCall;
        if (DecodeNext(next_.get(), budget) != Step::Picture)
            return fail("the movie has no picture that decodes");
        haveNext_ = true;
        firstPts_ = next_->pts;
        const AVStream* s = video_.format->streams[video_.stream];
        info_.width = next_->width;
        info_.height = next_->height;
        info_.hasSound = HasSound(video_.format.get());
        info_.framesPerSecond = RateOf(s->avg_frame_rate);
        if (info_.framesPerSecond == 0.0)
            info_.framesPerSecond = RateOf(s->r_frame_rate);
        // Only a length the stream headers state is taken as it stands; one
        // the libraries estimated (from timestamps or the bit rate) is
        // often far off for program streams, so the pictures are counted.
        std::optional<std::int64_t> ms;
        if (s->duration > 0)
            ms = MsBetween(0, s->duration, s->time_base);
        else if (video_.format->duration > 0)
            ms = MsBetween(0, video_.format->duration, {1, AV_TIME_BASE});
        bool stated = video_.format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM &&
                      ms && *ms > 0;
        if (!stated || info_.framesPerSecond == 0.0) {
            auto span = MeasurePictures(file_);
            if (span && span->ms > 0 && !stated)
                ms = span->ms;
            if (span && span->ms > 0 && info_.framesPerSecond == 0.0)
                info_.framesPerSecond =
                    static_cast<double>(span->count) * 1000.0 / static_cast<double>(span->ms);
        }
        info_.durationMs = ClampMs(ms.value_or(0));
        return true;
    }

    const VideoInfo& Info() const override { return info_; }

    bool PictureAt(std::uint32_t ms, Framebuffer& out) override {
        int budget = kPacketsPerCall;
        while (true) {
            if (!haveNext_) {
                if (ended_)
                    break;
                Step step = DecodeNext(next_.get(), budget);
                if (step == Step::Later)
                    break; // reading on is for the next call; the latest picture shows
                if (step == Step::End) {
                    ended_ = true;
                    break;
                }
                haveNext_ = true;
            }
            if (haveCurrent_ && ShownFrom(next_.get()) > ms)
                break;
            std::swap(current_, next_);
            av_frame_unref(next_.get());
            haveCurrent_ = true;
            haveNext_ = false;
        }
        if (!haveCurrent_)
            return false;
        Draw(out);
        return !ended_ || haveNext_ || ms < ShownUntil(current_.get());
    }

    std::unique_ptr<AudioStream> OpenSound(std::string* reason) override {
        if (!info_.hasSound) {
            if (reason)
                *reason = "the movie has no sound";
            return nullptr;
        }
        return OpenAudioFile(file_, 0, std::nullopt, reason);
    }

  private:
    enum class Step { Picture, End, Later };

    // The next picture into `into`: Later when `budget` packets were read
    // without one (the call's share is spent; reading goes on next time).
    Step DecodeNext(AVFrame* into, int& budget) {
        while (true) {
            int r = avcodec_receive_frame(video_.codec.get(), into);
            if (r == 0) {
                if (SaneExtent(into->width, into->height) && into->format != AV_PIX_FMT_NONE) {
                    StampPts(into);
                    return Step::Picture;
                }
                av_frame_unref(into); // an empty or oversized picture is left out
                if (budget-- <= 0)
                    return Step::Later;
                continue;
            }
            if (r != AVERROR(EAGAIN) || drained_)
                return Step::End; // drained, or the decoder broke: the movie ends here
            if (budget-- <= 0)
                return Step::Later;
            ReadPacket();
        }
    }

    // Feeds the decoder the next packet of the picture stream, or the end.
    void ReadPacket() {
        if (av_read_frame(video_.format.get(), packet_.get()) < 0) {
            avcodec_send_packet(video_.codec.get(), nullptr);
            drained_ = true;
            return;
        }
        if (packet_->stream_index == video_.stream)
            avcodec_send_packet(video_.codec.get(), packet_.get()); // a bad packet is skipped
        av_packet_unref(packet_.get());
    }

    // Pictures without a timestamp follow the one before by a frame.
    void StampPts(AVFrame* f) {
        std::int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE && lastPts_ != AV_NOPTS_VALUE)
            pts = lastPts_ <= INT64_MAX - Interval(f) ? lastPts_ + Interval(f) : lastPts_;
        if (pts == AV_NOPTS_VALUE)
            pts = 0;
        f->pts = pts;
        lastPts_ = pts;
    }

    // A picture's own duration in the stream's time base (0 when unknown).
    std::int64_t Interval(const AVFrame* f) const {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
        if (f->duration > 0)
            return f->duration;
#else
        if (f->pkt_duration > 0)
            return f->pkt_duration;
#endif
        const AVStream* s = video_.format->streams[video_.stream];
        AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            return 0;
        return av_rescale_q(1, av_inv_q(rate), s->time_base);
    }

    // When a picture starts to show, in ms from the first picture.
    std::uint32_t ShownFrom(const AVFrame* f) const {
        auto ms = MsBetween(firstPts_, f->pts, video_.format->streams[video_.stream]->time_base);
        return ClampMs(ms.value_or(0));
    }
    std::uint32_t ShownUntil(const AVFrame* f) const {
        std::int64_t step = Interval(f);
        std::int64_t end = f->pts <= INT64_MAX - step ? f->pts + step : f->pts;
        auto ms = MsBetween(firstPts_, end, video_.format->streams[video_.stream]->time_base);
        return ClampMs(ms.value_or(0));
    }

    void Draw(Framebuffer& out) {
        if (!SaneExtent(out.width, out.height) ||
            out.pixels.size() < static_cast<std::size_t>(out.width) * out.height)
            return;
        const AVFrame* f = current_.get();
        scaler_.reset(sws_getCachedContext(
            scaler_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
            out.width, out.height, AV_PIX_FMT_0RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_)
            return;
        std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr,
                                nullptr, nullptr};
        int dstStride[4] = {out.width * 4, 0, 0, 0};
        sws_scale(scaler_.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
        // The scaler leaves the unused byte as it likes; the framebuffer's is 0.
        for (std::size_t i = 0, n = static_cast<std::size_t>(out.width) * out.height; i < n; ++i)
            out.pixels[i] &= 0x00FFFFFFu;
    }

    std::filesystem::path file_;
    OpenedVideo video_;
    PacketPtr packet_;
    FramePtr current_, next_;
    SwsPtr scaler_;
    VideoInfo info_;
    std::int64_t firstPts_ = 0;
    std::int64_t lastPts_ = AV_NOPTS_VALUE;
    bool haveCurrent_ = false, haveNext_ = false;
    bool ended_ = false;   // no picture is left to decode
    bool drained_ = false; // the decoder was told the file ended
};

} // namespace

std::unique_ptr<VideoFile> OpenVideoFile(const std::filesystem::path& file, std::string* reason) {
    auto video = OpenFirstVideo(file, reason);
    if (!video)
        return nullptr;
    auto movie = std::make_unique<FfmpegVideoFile>(file, std::move(*video));
    if (!movie->Start(reason))
        return nullptr;
    return movie;
}

} // namespace korva
