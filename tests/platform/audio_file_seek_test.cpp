// A sound file opened part way in gives the samples that decoding it from
// the start and dropping what comes before gives: for each container and
// codec the fixture writer makes, at rates the mixer takes as they are and
// ones it resamples, at skips on and off the codec's frames, minutes in and
// past the end. Bit for bit: the lossy codecs too, with these libraries, once
// the decoder has had its lead before the point.
#include "fixtures/audio_track_writer.h"
#include "platform/media/decoded_audio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;
using fixtures::TrackFormat;

struct SeekCase {
    const char* name;
    TrackFormat format;
    std::uint32_t rate;
    int channels;
    std::uint32_t seconds;
    // The samples of a frame of the codec at the file's rate (0: no frames).
    std::uint32_t codecFrame;
};

void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.name;
}

// Everything the stream gives, at most `frames` frames.
std::vector<float> Play(AudioStream& stream, std::size_t frames) {
    std::vector<float> out;
    std::vector<float> chunk(2 * 4096);
    while (out.size() < frames * 2 && !stream.Ended()) {
        std::fill(chunk.begin(), chunk.end(), 0.0f);
        std::size_t want = std::min<std::size_t>(4096, frames - out.size() / 2);
        std::size_t got = stream.MixInto(chunk, want, 1.0f);
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * 2));
        if (got < want)
            break;
    }
    return out;
}

class AudioFileSeekTest : public ::testing::TestWithParam<SeekCase> {
  protected:
    static void SetUpTestSuite() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-seek-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // The case's file and all it decodes to from the start.
    static const std::vector<float>& Whole(const SeekCase& c, fs::path& file) {
        file = root_ / (std::string(c.name) + ".snd");
        auto [it, added] = whole_.try_emplace(c.name);
        if (added) {
            std::string why;
            EXPECT_TRUE(fixtures::WriteAudioTrack(
                c.format, fixtures::CountingSound(c.rate, c.channels, c.rate * c.seconds), file,
                &why))
                << why;
            auto stream = OpenAudioFile(file, 0, std::nullopt, &why);
            EXPECT_TRUE(stream) << why;
            if (stream)
                it->second = Play(*stream, SIZE_MAX / 4);
        }
        return it->second;
    }

    static inline fs::path root_;
    static inline std::map<std::string, std::vector<float>> whole_;
};

TEST_P(AudioFileSeekTest, OpensAtEachSkipWithTheSamplesDecodingFromTheStartGives) {
    const SeekCase& c = GetParam();
    fs::path file;
    const std::vector<float>& whole = Whole(c, file);
    const std::uint64_t total = whole.size() / 2;
    ASSERT_GE(total, std::uint64_t{kMixRate} * c.seconds - kMixRate / 10);
    // A codec frame's length in mixer frames.
    const std::uint64_t frame = std::uint64_t{c.codecFrame} * kMixRate / c.rate;
    const std::uint64_t minutesIn = std::min<std::uint64_t>(120, c.seconds - 5) * kMixRate;
    for (std::uint64_t skip : {std::uint64_t{0}, std::uint64_t{37}, frame, 3 * frame + 1, minutesIn,
                               minutesIn + 12345, total - 1000, total, total + 5000}) {
        SCOPED_TRACE("skip " + std::to_string(skip));
        constexpr std::size_t kFrames = 6000;
        std::string why;
        auto stream = OpenAudioFile(file, skip, kFrames, &why);
        ASSERT_TRUE(stream) << why;
        std::vector<float> got = Play(*stream, kFrames + 10);
        const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(skip, total));
        const std::size_t count = std::min<std::size_t>(kFrames, total - from);
        ASSERT_EQ(got.size(), count * 2);
        float worst = 0;
        std::size_t firstOff = got.size();
        for (std::size_t i = 0; i < got.size(); ++i) {
            float d = std::abs(got[i] - whole[from * 2 + i]);
            if (d != 0 && firstOff == got.size())
                firstOff = i;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(firstOff, got.size())
            << "differs from sample " << firstOff / 2 << " by up to " << worst;
        EXPECT_TRUE(stream->Ended());
    }
}

// A file that cannot seek (read from a pipe) is decoded from its start up to
// the point, with the same samples.
TEST(AudioFileSeek, AFileThatCannotSeekIsDecodedUpToThePoint) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("korva-pipe-" + std::to_string(rd()));
    fs::create_directories(dir);
    const fs::path file = dir / "track.flac", pipe = dir / "pipe";
    std::string why;
    ASSERT_TRUE(fixtures::WriteAudioTrack(
        TrackFormat::Flac, fixtures::CountingSound(44100, 2, 44100 * 20), file, &why))
        << why;
    auto whole = OpenAudioFile(file, 0, std::nullopt, &why);
    ASSERT_TRUE(whole) << why;
    const std::vector<float> expected = Play(*whole, SIZE_MAX / 4);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The writer blocks until the stream opens the pipe, and while the pipe
    // is open and full; the stream is closed before the join, so one that
    // stops short ends the writer (by a broken pipe) instead of holding it.
    std::thread writer([&] {
        std::ofstream(pipe, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    const std::uint64_t skip = 44100 * 15 + 321;
    auto stream = OpenAudioFile(pipe, skip, std::nullopt, &why);
    const bool opened = stream != nullptr;
    const std::vector<float> got = stream ? Play(*stream, SIZE_MAX / 4) : std::vector<float>{};
    stream.reset();
    writer.join();
    EXPECT_TRUE(opened) << why;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + skip * 2, expected.end()));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFileSeekTest,
    ::testing::Values(SeekCase{"WavStereo", TrackFormat::Wav, 44100, 2, 130, 0},
                      SeekCase{"WavResampledDown", TrackFormat::Wav, 48000, 2, 30, 0},
                      SeekCase{"FlacStereo", TrackFormat::Flac, 44100, 2, 130, 4608},
                      SeekCase{"FlacResampledUp", TrackFormat::Flac, 22050, 1, 30, 4608},
                      SeekCase{"Mp3Stereo", TrackFormat::Mp3, 44100, 2, 30, 1152},
                      SeekCase{"VorbisStereo", TrackFormat::Vorbis, 44100, 2, 30, 2048}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korva
