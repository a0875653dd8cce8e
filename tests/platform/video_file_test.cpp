// Movies read through the movie file decoder: written by the movie fixture
// writer in each container, then opened, sized, played and broken.
#include "platform/media/video_file.h"

#include "fixtures/movie_writer.h"
#include "fixtures/packed_wave_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;
using fixtures::MovieFormat;
using fixtures::MovieSpec;

class MovieFolder : public ::testing::Test {
  protected:
    // The random number in the folder name keeps tests that run at the same time out of each
    // other's files.
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("korva-movie-" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    // A movie opened in a test body is a local there, so it is gone before its file is deleted
    // here.
    void TearDown() override { fs::remove_all(root_); }
    // Returns the path even when the writer failed: the failure is recorded with its reason, and
    // the caller's own check on opening the movie is what stops the test.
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
    // Blue, green and red are compared one by one, as signed numbers so that a difference may go
    // either way. Against 0xE02020, 0xD82828 passes with 8 in each part, while 0xE02030 fails
    // because its blue is off by 16.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(got >> shift & 0xFF) -
                     static_cast<int>(want >> shift & 0xFF)) > kColourTolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "got 0x" << got << ", want 0x" << want;
    // No tolerance here: the byte above the colour has to be exactly zero.
    if (got >> 24)
        return ::testing::AssertionFailure() << std::hex << "high byte set in 0x" << got;
    return ::testing::AssertionSuccess();
}

// Each second of a movie has its own colour, so a picture says when it is.
constexpr std::uint32_t kSecondColours[] = {0xE02020, 0x20C040, 0x3040E0, 0xE0E020};

// One container and codec to run the round trip tests with. The name becomes part of the test's
// name, so it must be unique and made of letters and digits.
struct MovieCase {
    const char* name;
    MovieFormat format;
    int framesPerSecond;
    bool tone;
};

class VideoFileRoundTrip : public MovieFolder, public ::testing::WithParamInterface<MovieCase> {
  protected:
    // The movie that most round trip tests start from. Its 48 x 32 picture is a whole number of 16
    // x 16 coding blocks, so no block is padded at the edges.
    MovieSpec Spec() const {
        MovieSpec spec;
        spec.format = GetParam().format;
        spec.width = 48;
        spec.height = 32;
        spec.framesPerSecond = GetParam().framesPerSecond;
        spec.frames = 3 * spec.framesPerSecond; // three seconds
        int fps = spec.framesPerSecond;
        // Whole-number division turns a frame into its second: at 10 frames a second, frame 9
        // gives colour 0, frame 10 colour 1 and the last, frame 29, colour 2. The rate is captured
        // by value because the function lives on in the returned spec.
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
    // The length may be off by one frame, which is 100 ms at 10 frames a second and 40 ms at 25.
    EXPECT_NEAR(info.durationMs, 3000.0, frameMs);
    EXPECT_NEAR(info.framesPerSecond, spec.framesPerSecond, 0.01);
    EXPECT_EQ(info.hasSound, spec.tone);

    Framebuffer fb;
    ResizeFramebuffer(fb, 48, 32);
    ASSERT_TRUE(movie->PictureAt(0, fb));
    EXPECT_TRUE(Near(fb.pixels[0], kSecondColours[0]));
    // 1500 ms is the middle of the second second, half a second from either colour change, so a
    // picture that is a frame early or late still has the right colour. The index is row 17,
    // column 30.
    ASSERT_TRUE(movie->PictureAt(1500, fb));
    EXPECT_TRUE(Near(fb.pixels[17 * 48 + 30], kSecondColours[1]));
    // 2990 ms falls inside the last frame at each rate used: that frame starts at 2900 ms for 10 a
    // second, 2933 for 15 and 2960 for 25.
    ASSERT_TRUE(movie->PictureAt(2990, fb));
    EXPECT_TRUE(Near(fb.pixels.back(), kSecondColours[2]));
    // Asked one frame past the nominal end, to allow for the one frame by which the length may
    // differ.
    EXPECT_FALSE(movie->PictureAt(3000 + static_cast<std::uint32_t>(frameMs), fb));
    EXPECT_TRUE(Near(fb.pixels.back(), kSecondColours[2])) << "the last picture stays";
}

TEST_P(VideoFileRoundTrip, SoundLastsAsLongAsTheMovie) {
    MovieSpec spec = Spec();
    std::string why;
    auto movie = OpenVideoFile(Write(spec, Name()), &why);
    ASSERT_TRUE(movie) << why;
    auto sound = movie->OpenSound(&why);
    // A silent movie gives no sound object, and there is nothing further to measure.
    if (!spec.tone) {
        EXPECT_FALSE(sound);
        return;
    }
    ASSERT_TRUE(sound) << why;
    // Room for 4096 stereo frames, two floats each.
    std::vector<float> mix(2 * 4096);
    std::size_t frames = 0;
    float peak = 0;
    // MixInto returns frames, not floats, hence the 2 * n samples looked at below. Zero ends the
    // loop.
    for (std::size_t n; (n = sound->MixInto(mix, 4096, 1.0f)) > 0;) {
        frames += n;
        for (std::size_t i = 0; i < 2 * n; ++i)
            peak = std::max(peak, mix[i]);
        // Cleared before the next call so that nothing left from this block can count towards a
        // later peak.
        std::fill(mix.begin(), mix.end(), 0.0f);
    }
    EXPECT_TRUE(sound->Ended());
    // Three seconds, give or take one MP2 frame of padding.
    EXPECT_NEAR(static_cast<double>(frames), 3.0 * kMixRate, 1152 * 2);
    // The frame count alone would also be right for three seconds of silence; the peak shows that
    // the tone is really there.
    EXPECT_GT(peak, 0.15f);
}

// Quarters of four colours show where the scaler put each part of the
// picture.
constexpr std::uint32_t kQuarters[] = {0xE02020, 0x20C040, 0x3040E0, 0xF0F0F0};

// The lower half adds 2 to the index and the right half adds 1, so in a 48 x 32 picture the pixel
// at x 30, y 20 gets colour 3. The frame number is ignored: the picture stands still.
void DrawQuarters(int, int width, int height, std::span<std::uint32_t> pixels) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] =
                kQuarters[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

TEST_P(VideoFileRoundTrip, ScalesIntoSmallerAndLargerRectangles) {
    MovieSpec spec = Spec();
    // Spec() has also set a colour for each frame; the checks below hold only if the drawn picture
    // is used instead.
    spec.draw = [](int frame, std::span<std::uint32_t> pixels) {
        DrawQuarters(frame, 48, 32, pixels);
    };
    std::string why;
    auto movie = OpenVideoFile(Write(spec, Name()), &why);
    ASSERT_TRUE(movie) << why;
    // Half size, double size, and a shape that doesn't keep the 3:2 proportions, so width and
    // height must be scaled separately.
    for (auto [w, h] : {std::pair{24, 16}, std::pair{96, 64}, std::pair{100, 20}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Framebuffer fb;
        ResizeFramebuffer(fb, w, h);
        ASSERT_TRUE(movie->PictureAt(100, fb));
        auto at = [&fb](int x, int y) {
            return fb.pixels[static_cast<std::size_t>(y * fb.width + x)];
        };
        // The middle of each quarter is sampled, well away from the borders, where scaling and
        // lossy coding mix neighbouring colours.
        EXPECT_TRUE(Near(at(w / 4, h / 4), kQuarters[0]));
        EXPECT_TRUE(Near(at(3 * w / 4, h / 4), kQuarters[1]));
        EXPECT_TRUE(Near(at(w / 4, 3 * h / 4), kQuarters[2]));
        EXPECT_TRUE(Near(at(3 * w / 4, 3 * h / 4), kQuarters[3]));
        // A picture that kept its proportions in 100 x 20 would be only 30 wide and leave this
        // corner uncovered.
        EXPECT_TRUE(Near(at(w - 1, h - 1), kQuarters[3])) << "the picture fills the rectangle";
    }
}

TEST_P(VideoFileRoundTrip, AnUnusableFramebufferIsLeftAlone) {
    std::string why;
    auto movie = OpenVideoFile(Write(Spec(), Name()), &why);
    ASSERT_TRUE(movie) << why;
    Framebuffer none;
    // The result tells whether the movie has a picture at that time, not whether anything was
    // drawn.
    EXPECT_TRUE(movie->PictureAt(0, none));
    // It claims 16 x 16, which is 256 pixels, but holds ten. Writing by the stated size would run
    // past the end of the vector, so all ten must keep their 7.
    Framebuffer shortOfPixels{16, 16, std::vector<std::uint32_t>(10, 7u)};
    EXPECT_TRUE(movie->PictureAt(500, shortOfPixels));
    EXPECT_EQ(shortOfPixels.pixels, std::vector<std::uint32_t>(10, 7u));
    Framebuffer fb;
    ResizeFramebuffer(fb, 8, 8);
    // 1200 ms lies in the second colour, so the two calls that drew nothing must not have held the
    // movie back.
    EXPECT_TRUE(movie->PictureAt(1200, fb));
    EXPECT_TRUE(Near(fb.pixels[0], kSecondColours[1])) << "decoding went on meanwhile";
}

TEST_P(VideoFileRoundTrip, TheWriterMakesTheSameBytesEachTime) {
    auto first = fixtures::MovieFile(Spec());
    // Two failed writes would compare equal as empty optionals, so the first has to be there.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, fixtures::MovieFile(Spec()));
}

// A program stream whose sound turns from stereo to mono part way (two
// movies one after the other): the sound plays on through the change.
TEST_F(MovieFolder, SoundThatChangesItsChannelsPlaysOn) {
    std::vector<std::uint8_t> joined;
    // Each part is one second long, 25 frames at 25 a second, and complete with its own headers.
    for (int channels : {2, 1}) {
        MovieSpec spec;
        spec.format = MovieFormat::Mpeg1;
        spec.framesPerSecond = 25;
        spec.frames = 25;
        spec.tone = true;
        spec.toneChannels = channels;
        auto part = fixtures::MovieFile(spec);
        ASSERT_TRUE(part);
        joined.insert(joined.end(), part->begin(), part->end());
    }
    fs::path file = root_ / "joined.mpg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is opened as a movie.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(joined.data()),
               static_cast<std::streamsize>(joined.size()));
    std::string why;
    auto movie = OpenVideoFile(file, &why);
    ASSERT_TRUE(movie) << why;
    auto sound = movie->OpenSound(&why);
    ASSERT_TRUE(sound) << why;
    std::vector<float> mix(2 * 4096);
    std::size_t frames = 0;
    for (std::size_t n; (n = sound->MixInto(mix, 4096, 1.0f)) > 0;)
        frames += n;
    // Two sound tracks of a second each, so twice the tolerance of a single movie. A sound that
    // stopped at the change would give only about half the frames.
    EXPECT_NEAR(static_cast<double>(frames), 2.0 * kMixRate, 1152 * 4);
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

namespace korva {
namespace {

// The MPEG-1 sequence headers of a movie stating another picture width.
std::vector<std::uint8_t> WithStatedWidth(std::vector<std::uint8_t> mpeg, int width) {
    // Written as i + 6 < size because size - 6 would wrap round to a huge number for fewer than
    // six bytes.
    for (std::size_t i = 0; i + 6 < mpeg.size(); ++i)
        if (mpeg[i] == 0 && mpeg[i + 1] == 0 && mpeg[i + 2] == 1 && mpeg[i + 3] == 0xB3) {
            // The width is 12 bits: the upper eight fill this byte and the lower four the top of
            // the next, whose other half belongs to the height and is kept. A width of 0x165 gives
            // 0x16 here and 5 in the upper half of the next byte.
            mpeg[i + 4] = static_cast<std::uint8_t>(width >> 4);
            mpeg[i + 5] = static_cast<std::uint8_t>((width & 15) << 4 | (mpeg[i + 5] & 15));
        }
    return mpeg;
}

std::vector<std::uint8_t> Movie(MovieFormat format, int width = 32, int height = 24) {
    MovieSpec spec;
    spec.format = format;
    spec.width = width;
    spec.height = height;
    // MPEG-1 can state only a fixed set of frame rates; 25 is one of them and 10 is not.
    spec.framesPerSecond = format == MovieFormat::Mpeg1 ? 25 : 10;
    spec.frames = 3 * spec.framesPerSecond;
    spec.tone = true;
    // Stripes that move each frame, so that every picture takes its share
    // of the file.
    spec.draw = [width, height](int frame, std::span<std::uint32_t> pixels) {
        // Diagonal stripes four pixels wide: in frame 0 the sums x + y from 0 to 3 are light and 4
        // to 7 blue, and each frame shifts them by three.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y * width + x)] =
                    (x + y + 3 * frame) % 8 < 4 ? 0xF0F0F0u : 0x3040E0u;
    };
    std::string why;
    auto bytes = fixtures::MovieFile(spec, &why);
    EXPECT_TRUE(bytes) << why;
    // A failed write is reported above and then gives an empty movie, so callers can go on without
    // a check.
    return bytes.value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
    // Never grows the movie: without the minimum, resize would pad a short one with zeros.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> Garbage(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::minstd_rand random(17);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() >> 8);
    return bytes;
}

// Everything after the first third turned to noise.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> bytes) {
    // The first third keeps the headers, so the movie still opens. XOR with a value other than
    // zero changes every byte it touches.
    for (std::size_t i = bytes.size() / 3; i < bytes.size(); ++i)
        bytes[i] ^= 0x5A;
    return bytes;
}

// Refused means that opening fails with a reason; EndsEarly means that the movie opens and shows
// its first picture, but stops before its three seconds are over.
enum class Outcome { Refused, EndsEarly };

struct BadMovieCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything. It is called
    // inside the test, which makes each movie only when its case runs and reports a failed
    // expectation there.
    std::vector<std::uint8_t> (*make)();
    Outcome outcome;
};

class BadMovie : public MovieFolder, public ::testing::WithParamInterface<BadMovieCase> {};

// A bad movie is refused with a reason, or plays part of its length and
// ends early with its last picture; either way every call returns.
TEST_P(BadMovie, IsRefusedOrEndsEarly) {
    // The MPEG cases get this name too, so the ones that must open have to be recognised by their
    // content.
    fs::path file = root_ / "bad.avi";
    {
        // The block closes the stream, so the whole file is on disk before it is opened.
        auto bytes = GetParam().make();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::string why;
    auto movie = OpenVideoFile(file, &why);
    if (GetParam().outcome == Outcome::Refused) {
        EXPECT_FALSE(movie);
        EXPECT_FALSE(why.empty());
        return;
    }
    ASSERT_TRUE(movie) << why;
    Framebuffer fb;
    ResizeFramebuffer(fb, 8, 8);
    ASSERT_TRUE(movie->PictureAt(0, fb));
    std::uint32_t ms = 0;
    // The limit of 3000 ends the loop even if the movie never does. A movie that played its full
    // length would leave ms at 3000 or more and fail the check below.
    while (ms <= 3000 && movie->PictureAt(ms, fb))
        ms += 100;
    EXPECT_LT(ms, 3000u) << "ended early";
    // Neither stripe colour is 0, so a buffer blanked at the end would show here.
    EXPECT_NE(fb.pixels[0], 0u) << "the last picture stays";
    // Asking for a later time must not bring an ended movie back to life.
    EXPECT_FALSE(movie->PictureAt(ms + 1000, fb));
    EXPECT_NE(fb.pixels[0], 0u);
}

const BadMovieCase kBadMovies[] = {
    {"Empty", [] { return std::vector<std::uint8_t>{}; }, Outcome::Refused},
    {"Garbage", [] { return Garbage(5000); }, Outcome::Refused},
    {"HeaderOnly", [] { return Cut(Movie(MovieFormat::AviMjpeg), 300); }, Outcome::Refused},
    {"NoPictures",
     [] {
         MovieSpec spec;
         // No frames but a tone: a movie container with only a sound track in it.
         spec.frames = 0;
         spec.tone = true;
         auto bytes = fixtures::MovieFile(spec);
         EXPECT_TRUE(bytes) << "a sound track alone is written";
         return bytes.value_or(std::vector<std::uint8_t>{});
     },
     Outcome::Refused},
    {"SoundOnly",
     [] {
         // Sound again, but in a wave file instead of a movie container.
         fixtures::PcmSound tone;
         tone.samples.assign(22050, 1000);
         return fixtures::PlainWaveFile(tone);
     },
     Outcome::Refused},
    {"ZeroWidth", [] { return WithStatedWidth(Movie(MovieFormat::Mpeg1), 0); }, Outcome::Refused},
    {"WiderThanAnyWindow", [] { return Movie(MovieFormat::AviMjpeg, kMaxClientExtent + 4, 8); },
     Outcome::Refused},
    {"AviCutInHalf",
     [] {
         auto avi = Movie(MovieFormat::AviMjpeg);
         return Cut(avi, avi.size() / 2);
     },
     Outcome::EndsEarly},
    {"MpegCutInHalf",
     [] {
         auto mpeg = Movie(MovieFormat::Mpeg1);
         return Cut(mpeg, mpeg.size() / 2);
     },
     Outcome::EndsEarly},
    {"AviScrambled", [] { return Scrambled(Movie(MovieFormat::AviMpeg4)); }, Outcome::EndsEarly},
    {"MpegScrambled", [] { return Scrambled(Movie(MovieFormat::Mpeg1)); }, Outcome::EndsEarly},
};
INSTANTIATE_TEST_SUITE_P(Files, BadMovie, ::testing::ValuesIn(kBadMovies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korva
