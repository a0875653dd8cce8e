// Movies read through the movie file decoder: written by the movie fixture
// writer in each container, then opened, sized, played and broken.
#include "platform/media/video_file.h"

#include "fixtures/movie_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;
using fixtures::MovieFormat;
using fixtures::MovieSpec;

class MovieFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-movie-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path Write(const MovieSpec& spec, const std::string& name) {
        std::string why;
        EXPECT_TRUE(fixtures::WriteMovie(spec, root_ / name, &why)) << why;
        return root_ / name;
    }
    fs::path root_;
};

// Lossy coding moves a solid colour by a few steps at most.
constexpr int kColourTolerance = 12;

::testing::AssertionResult Near(std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(got >> shift & 0xFF) -
                     static_cast<int>(want >> shift & 0xFF)) > kColourTolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "got 0x" << got << ", want 0x" << want;
    if (got >> 24)
        return ::testing::AssertionFailure() << std::hex << "high byte set in 0x" << got;
    return ::testing::AssertionSuccess();
}

// Each second of a movie has its own colour, so a picture says when it is.
constexpr std::uint32_t kSecondColours[] = {0xE02020, 0x20C040, 0x3040E0, 0xE0E020};

struct MovieCase {
    const char* name;
    MovieFormat format;
    int framesPerSecond;
    bool tone;
};

class VideoFileRoundTrip : public MovieFolder, public ::testing::WithParamInterface<MovieCase> {
  protected:
    MovieSpec Spec() const {
        MovieSpec spec;
        spec.format = GetParam().format;
        spec.width = 48;
        spec.height = 32;
        spec.framesPerSecond = GetParam().framesPerSecond;
        spec.frames = 3 * spec.framesPerSecond; // three seconds
        int fps = spec.framesPerSecond;
        spec.colour = [fps](int frame) { return kSecondColours[frame / fps]; };
        spec.tone = GetParam().tone;
        return spec;
    }
    std::string Name() const { return GetParam().format == MovieFormat::Mpeg1 ? "m.mpg" : "m.avi"; }
};

TEST_P(VideoFileRoundTrip, InfoAndPicturesAtStartMiddleAndEnd) {
    MovieSpec spec = Spec();
    std::string why;
    auto movie = OpenVideoFile(Write(spec, Name()), &why);
    ASSERT_TRUE(movie) << why;
    const VideoInfo& info = movie->Info();
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    double frameMs = 1000.0 / spec.framesPerSecond;
    EXPECT_NEAR(info.durationMs, 3000.0, frameMs);
    EXPECT_NEAR(info.framesPerSecond, spec.framesPerSecond, 0.01);
    EXPECT_EQ(info.hasSound, spec.tone);

    Framebuffer fb;
    ResizeFramebuffer(fb, 48, 32);
    ASSERT_TRUE(movie->PictureAt(0, fb));
    EXPECT_TRUE(Near(fb.pixels[0], kSecondColours[0]));
    ASSERT_TRUE(movie->PictureAt(1500, fb));
    EXPECT_TRUE(Near(fb.pixels[17 * 48 + 30], kSecondColours[1]));
    ASSERT_TRUE(movie->PictureAt(2990, fb));
    EXPECT_TRUE(Near(fb.pixels.back(), kSecondColours[2]));
    EXPECT_FALSE(movie->PictureAt(3000 + static_cast<std::uint32_t>(frameMs), fb));
    EXPECT_TRUE(Near(fb.pixels.back(), kSecondColours[2])) << "the last picture stays";
}

TEST_P(VideoFileRoundTrip, SoundLastsAsLongAsTheMovie) {
    MovieSpec spec = Spec();
    std::string why;
    auto movie = OpenVideoFile(Write(spec, Name()), &why);
    ASSERT_TRUE(movie) << why;
    auto sound = movie->OpenSound(&why);
    if (!spec.tone) {
        EXPECT_FALSE(sound);
        return;
    }
    ASSERT_TRUE(sound) << why;
    std::vector<float> mix(2 * 4096);
    std::size_t frames = 0;
    float peak = 0;
    for (std::size_t n; (n = sound->MixInto(mix, 4096, 1.0f)) > 0;) {
        frames += n;
        for (std::size_t i = 0; i < 2 * n; ++i)
            peak = std::max(peak, mix[i]);
        std::fill(mix.begin(), mix.end(), 0.0f);
    }
    EXPECT_TRUE(sound->Ended());
    // Three seconds, give or take one MP2 frame of padding.
    EXPECT_NEAR(static_cast<double>(frames), 3.0 * kMixRate, 1152 * 2);
    EXPECT_GT(peak, 0.15f);
}

const MovieCase kMovieCases[] = {
    {"AviMjpeg", MovieFormat::AviMjpeg, 10, false},
    {"AviMjpegTone", MovieFormat::AviMjpeg, 10, true},
    {"AviMpeg4Tone", MovieFormat::AviMpeg4, 15, true},
    {"Mpeg1", MovieFormat::Mpeg1, 25, false},
    {"Mpeg1Tone", MovieFormat::Mpeg1, 25, true},
};
INSTANTIATE_TEST_SUITE_P(Containers, VideoFileRoundTrip, ::testing::ValuesIn(kMovieCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korva
