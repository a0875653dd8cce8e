// The movie player on generated movies: pictures in a surface's window at
// their time and place, the end notice ending the waits, repeats, probes,
// the file search, display modes, damaged movies and the movie's sound.
#include "core/input_support.h"
#include "fixtures/movie_writer.h"
#include "media/mci_devices.h"
#include "media/video_player.h"
#include "support/audio_levels.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <map>

namespace korva::test {
namespace {

using fixtures::MovieFormat;
using fixtures::MovieSpec;
using ::testing::Contains;
using ::testing::HasSubstr;

// Each second of a movie has its own colour, so a picture says when it is.
constexpr std::uint32_t kSecondColours[] = {0xE02020, 0x20C040, 0x3040E0, 0xE0E020};
// What the main surface is filled with before a movie plays: palette
// entry 7 of the system's colours.
constexpr std::uint32_t kGrey = 0xC0C0C0;
const char* const kFillGrey = "_cls 0, 7, 0, 0, 0, 800, 600\n";

// Lossy coding moves a solid colour by a few steps at most.
::testing::AssertionResult Near(std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(got >> shift & 0xFF) -
                     static_cast<int>(want >> shift & 0xFF)) > 12)
            return ::testing::AssertionFailure()
                   << std::hex << "got 0x" << got << ", want 0x" << want;
    return ::testing::AssertionSuccess();
}

MovieSpec Spec(MovieFormat format, int seconds, int width = 32, int height = 24,
               bool tone = false) {
    MovieSpec spec;
    spec.format = format;
    spec.width = width;
    spec.height = height;
    spec.framesPerSecond = format == MovieFormat::Mpeg1 ? 25 : 10;
    spec.frames = seconds * spec.framesPerSecond;
    const int fps = spec.framesPerSecond;
    spec.colour = [fps](int frame) { return kSecondColours[frame / fps % 4]; };
    spec.tone = tone;
    return spec;
}

class VideoPlayerTest : public InputFixture {
  protected:
    void SetUp() override {
        InputFixture::SetUp();
        Options().maxMillis = 20000;
        action = [this](Engine& e, int act) {
            Seen s{Host().TimeGetTime(), IsVideoPlaying(e), GetVar(e, 1),
                   GetVar(e, 2),         GetVar(e, 3),      {}};
            if (const Framebuffer* fb = Host().WindowPixels(window ? window : e.app.mainWindow))
                s.pixels = *fb;
            seen[act] = s;
            if (onAct)
                onAct(e, act);
        };
    }
    void Movie(const std::string& name, const MovieSpec& spec) {
        std::string why;
        ASSERT_TRUE(fixtures::WriteMovie(spec, GameDir() / name, &why)) << why;
    }
    struct Seen {
        std::uint32_t time = 0;
        int playing = 0;
        std::int32_t r1 = 0, r2 = 0, r3 = 0;
        Framebuffer pixels; // the watched window's
        std::uint32_t At(int x, int y) const {
            return pixels.pixels.at(static_cast<std::size_t>(y * pixels.width + x));
        }
    };
    std::size_t CountLines(const std::string& start) {
        auto lines = DebugLines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.starts_with(start); }));
    }
    std::map<int, Seen> seen;
    std::function<void(Engine&, int)> onAct;
    WindowId window = 0; // the window whose pixels each act keeps (0: the main window)
};

struct FormatCase {
    const char* name;
    MovieFormat format;
    int mpeg; // the script's mpeg flag
};

class MoviePlaysToItsEnd : public VideoPlayerTest,
                           public ::testing::WithParamInterface<FormatCase> {};

// A two-second movie in a shown surface's window, placed at (100, 50) in a
// 64 x 48 rectangle: the first second's colour, then the second's, only
// inside the rectangle; the notice ends the wait at its duration; then the
// surface's own picture comes back.
TEST_P(MoviePlaysToItsEnd, InItsPlacementWithItsPicturesInTime) {
    Movie("M.MOV", Spec(GetParam().format, 2));
    onAct = [this](Engine& e, int act) {
        if (act == 1)
            window = ShowSurface(e, 3, 1, 0, 0, 320, 200);
    };
    Script("INIT.SO4", "act 1\n_wait 100\nact 2\n_play_video R1, \"m.mov\", 3, 100, 50, 64, 48, " +
                           std::to_string(GetParam().mpeg) + R"(, 0, 1
        act 3
        _wait 500
        act 4
        _wait 1000
        act 5
        _wait_video
        act 6
        _wait 100
        act 7
        _end
    )");
    Run();
    EXPECT_EQ(seen[3].r1, 0);
    EXPECT_EQ(seen[3].playing, 1);
    const std::uint32_t own = seen[2].At(132, 74); // the surface's picture
    EXPECT_TRUE(Near(seen[4].At(132, 74), kSecondColours[0]));
    EXPECT_TRUE(Near(seen[4].At(100, 50), kSecondColours[0]));
    EXPECT_TRUE(Near(seen[4].At(163, 97), kSecondColours[0])) << "the picture fills the rectangle";
    EXPECT_EQ(seen[4].At(99, 50), own);
    EXPECT_EQ(seen[4].At(164, 50), own);
    EXPECT_EQ(seen[4].At(132, 98), own);
    EXPECT_TRUE(Near(seen[5].At(132, 74), kSecondColours[1]));
    const std::uint32_t waited = seen[6].time - seen[3].time;
    EXPECT_GE(waited, 2000u);
    EXPECT_LE(waited, 2170u); // the notice on the tick after the end, the wait's end on the next
    EXPECT_EQ(seen[6].playing, 0);
    EXPECT_EQ(seen[7].At(132, 74), own) << "the surface's own picture is back";
    EXPECT_EQ(CountLines(std::string("video open: ") +
                         (GetParam().mpeg ? "mpegvideo" : "avivideo") + " C:\\GAME\\m.mov"),
              1u);
    EXPECT_EQ(CountLines("video play: C:\\GAME\\m.mov"), 1u);
    EXPECT_EQ(CountLines("video end"), 1u);
    EXPECT_EQ(CountLines("video close: C:\\GAME\\m.mov"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, MoviePlaysToItsEnd,
                         ::testing::Values(FormatCase{"Avi", MovieFormat::AviMjpeg, 0},
                                           FormatCase{"Mpeg", MovieFormat::Mpeg1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ModeEightCase {
    const char* name;
    bool click;
    std::uint32_t endsAfter; // ms after the play
    int stillPlaying;
};

class WaitModeEight : public VideoPlayerTest,
                      public ::testing::WithParamInterface<ModeEightCase> {};

// The wait for the movie or a button: a button press ends it while the movie
// goes on; without one the movie's end does.
TEST_P(WaitModeEight, EndsOnAButtonOrTheMoviesEnd) {
    Movie("M.AVI", Spec(MovieFormat::AviMjpeg, 2));
    if (GetParam().click)
        Options().input = {Move(1900, 10, 10), Button(2000, vk::LButton, true),
                           Button(2200, vk::LButton, false)};
    Script("INIT.SO4", R"(
        _wait_until 1000
        _play_video R1, "M.AVI", 0, 0, 0, 0, 0, 0, 0, 1
        act 1
        _wait_movie_or_key
        act 2
        _stop_video
        _end
    )");
    Run();
    EXPECT_EQ(seen[1].r1, 0);
    const std::uint32_t waited = seen[2].time - seen[1].time;
    EXPECT_GE(waited, GetParam().endsAfter);
    EXPECT_LE(waited, GetParam().endsAfter + 170);
    EXPECT_EQ(seen[2].playing, GetParam().stillPlaying);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitModeEight,
                         ::testing::Values(ModeEightCase{"Button", true, 1200, 1},
                                           ModeEightCase{"MovieEnd", false, 2000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoPlayerTest, RepeatTwoPlaysTwiceAndRepeatZeroUntilStopped) {
    Movie("M.AVI", Spec(MovieFormat::AviMjpeg, 1));
    Script("INIT.SO4", R"(
        _play_video R1, "M.AVI", 0, 0, 0, 0, 0, 0, 0, 2
        act 1
        _wait_video
        act 2
        _play_video R1, "M.AVI", 0, 0, 0, 0, 0, 0, 0, 0
        _wait 3500
        _video_playing R2
        _stop_video
        _video_playing R3
        act 3
        _wait_video
        act 4
        _end
    )");
    Run();
    const std::uint32_t twice = seen[2].time - seen[1].time;
    EXPECT_GE(twice, 2000u);
    EXPECT_LE(twice, 2200u);
    EXPECT_EQ(seen[3].r2, 1);
    EXPECT_EQ(seen[3].r3, 0);
    EXPECT_LE(seen[4].time - seen[3].time, 120u) << "nothing plays: the wait ends at once";
    EXPECT_GE(CountLines("video play: "), 2u + 4u);
    EXPECT_GE(CountLines("video end"), 2u + 3u);
}

// A missing file leaves the movie playing but has stored the new request;
// a probe of any file stops it.
TEST_F(VideoPlayerTest, AMissingFileKeepsTheMovieAndAProbeStopsIt) {
    Movie("M.AVI", Spec(MovieFormat::AviMjpeg, 3));
    std::uint32_t firstDevice = 0;
    onAct = [&](Engine& e, int act) {
        const VideoState& v = e.videoState;
        if (act == 1) {
            firstDevice = v.deviceId;
        } else if (act == 2) {
            EXPECT_EQ(v.deviceId, firstDevice);
            EXPECT_EQ(v.path, "C:\\GAME\\M.AVI");
            EXPECT_EQ(std::vector<std::int32_t>({v.surface, v.x, v.y, v.w, v.h, v.mpeg, v.repeat}),
                      std::vector<std::int32_t>({3, 1, 2, 3, 4, 1, 5}));
            EXPECT_EQ(v.playFlags, 0u);
        } else if (act == 3) {
            EXPECT_EQ(v.deviceId, 0u);
            EXPECT_EQ(v.w, 0);
            EXPECT_EQ(v.repeat, 0);
            EXPECT_TRUE(e.mciDevices.open.empty());
        }
    };
    Script("INIT.SO4", R"(
        _play_video R1, "M.AVI", 0, 0, 0, 0, 0, 0, 0, 1
        act 1
        _play_video R2, "NONE.AVI", 3, 1, 2, 3, 4, 1, 2, 5
        act 2
        _check_video R3, "M.AVI", 0, 0
        act 3
        _end
    )");
    Run();
    EXPECT_EQ(seen[2].r1, 0);
    EXPECT_EQ(seen[2].r2, -1);
    EXPECT_EQ(seen[2].playing, 1);
    EXPECT_EQ(seen[3].r3, 0);
    EXPECT_EQ(seen[3].playing, 0);
    EXPECT_EQ(CountLines("video open: "), 2u);
    EXPECT_EQ(CountLines("video close: "), 2u);
}

struct DisplayCase {
    const char* name;
    const char* play;                    // the _play_video line
    int width, height;                   // the movie's size
    std::vector<std::array<int, 2>> in;  // points showing the first second's colour
    std::vector<std::array<int, 2>> out; // points keeping the grey or black
    std::uint32_t outside;               // what those show
};

class DisplayModes : public VideoPlayerTest, public ::testing::WithParamInterface<DisplayCase> {};

// Where each mode puts the pictures in the main window while it plays, and
// the grey surface back everywhere after the close.
TEST_P(DisplayModes, ShowThePicturesWhereTheModeSays) {
    const DisplayCase& c = GetParam();
    Movie("M.AVI", Spec(MovieFormat::AviMjpeg, 2, c.width, c.height));
    Script("INIT.SO4", std::string(kFillGrey) + c.play + R"(
        _wait 500
        _video_playing R2
        act 1
        _wait_video
        _wait 100
        act 2
        _end
    )");
    Run();
    EXPECT_EQ(seen[1].r1, 0);
    EXPECT_EQ(seen[1].r2, 1);
    for (auto [x, y] : c.in)
        EXPECT_TRUE(Near(seen[1].At(x, y), kSecondColours[0])) << x << ", " << y;
    for (auto [x, y] : c.out)
        EXPECT_EQ(seen[1].At(x, y), c.outside) << x << ", " << y;
    for (auto [x, y] : c.in)
        EXPECT_EQ(seen[2].At(x, y), kGrey) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayModes,
                         ::testing::Values(
                             // w = 0: no placement, the movie's own size at the top left.
                             DisplayCase{"NoPlacement",
                                         "_play_video R1, \"M.AVI\", 0, 300, 300, 0, 99, 0, 0, 1",
                                         32,
                                         24,
                                         {{0, 0}, {31, 23}},
                                         {{32, 0}, {0, 24}, {300, 300}},
                                         kGrey},
                             // Full screen: the whole client area, a 2:1 movie in a band of
                             // 640 x 320 between black bars.
                             DisplayCase{"FullScreen",
                                         "_play_video R1, \"M.AVI\", 0, 10, 10, 20, 20, 0, 1, 1",
                                         48,
                                         24,
                                         {{0, 100}, {799, 499}, {400, 300}},
                                         {{400, 99}, {400, 500}, {0, 0}},
                                         0},
                             // Mode 2: no picture at all.
                             DisplayCase{"NoDisplay",
                                         "_play_video R1, \"M.AVI\", 0, 10, 10, 64, 48, 0, 2, 1",
                                         32,
                                         24,
                                         {},
                                         {{0, 0}, {20, 20}, {320, 240}},
                                         kGrey},
                             // A parent surface with no window: the movie plays unseen.
                             DisplayCase{"ParentWithoutAWindow",
                                         "_play_video R1, \"M.AVI\", 7, 10, 10, 64, 48, 0, 0, 1",
                                         32,
                                         24,
                                         {},
                                         {{0, 0}, {20, 20}},
                                         kGrey}),
                         [](const auto& info) { return std::string(info.param.name); });

// A paint of the parent covers the movie window with the surface's picture;
// the movie's picture is drawn over it again at once.
TEST_F(VideoPlayerTest, APaintOfTheParentKeepsThePicture) {
    Movie("M.AVI", Spec(MovieFormat::AviMjpeg, 2));
    std::uint32_t inside = 0, outside = 0;
    onAct = [&](Engine& e, int) {
        e.hooks.OnPaint(e, 0);
        const Framebuffer* fb = Host().WindowPixels(e.app.mainWindow);
        inside = fb->pixels[static_cast<std::size_t>(40 * fb->width + 40)];
        outside = fb->pixels[static_cast<std::size_t>(40 * fb->width + 80)];
    };
    Script("INIT.SO4", std::string(kFillGrey) + R"(
        _play_video R1, "M.AVI", 0, 20, 20, 40, 40, 0, 0, 1
        _wait 300
        act 1
        _stop_video
        _end
    )");
    Run();
    EXPECT_TRUE(Near(inside, kSecondColours[0]));
    EXPECT_EQ(outside, kGrey);
}

TEST_F(VideoPlayerTest, APlayWithoutAWindowSaysSo) {
    Movie("M.AVI", Spec(MovieFormat::AviMjpeg, 1));
    Script("INIT.SO4", "_play_video R1, \"M.AVI\", 7, 0, 0, 0, 0, 0, 0, 1\nact 1\n"
                       "_wait_video\nact 2\n_end\n");
    Run();
    EXPECT_EQ(seen[1].r1, 0);
    EXPECT_EQ(CountLines("video play: C:\\GAME\\M.AVI (no window to show it in)"), 1u);
    EXPECT_GE(seen[2].time - seen[1].time, 1000u);
}

// The file search that the movie and MIDI players share: a name with a
// backslash is tried only as it stands (from the current folder C:\), and a
// folder named like the file is no file.
struct FindCase {
    const char* name;
    const char* script;               // the file as the script names it
    std::vector<std::string> movies;  // movie files, from drive C:'s root
    std::vector<std::string> folders; // folders, from drive C:'s root
    std::int32_t result;
    const char* found; // the path played
};

class FindingTheFile : public VideoPlayerTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindingTheFile, FollowsTheSearchOrder) {
    const FindCase& c = GetParam();
    Options().currentDirectory = "C:\\";
    for (const std::string& folder : c.folders)
        std::filesystem::create_directories(DriveC() / folder);
    for (const std::string& movie : c.movies) {
        std::filesystem::create_directories((DriveC() / movie).parent_path());
        std::string why;
        ASSERT_TRUE(fixtures::WriteMovie(Spec(MovieFormat::AviMjpeg, 1), DriveC() / movie, &why));
    }
    std::string path;
    onAct = [&](Engine& e, int) { path = e.videoState.path; };
    Script("INIT.SO4", std::string("_play_video R1, \"") + c.script +
                           "\", 0, 0, 0, 0, 0, 0, 2, 1\nact 1\n_stop_video\n_end\n");
    Run();
    EXPECT_EQ(seen[1].r1, c.result);
    EXPECT_EQ(path, c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindingTheFile,
    ::testing::Values(
        FindCase{
            "UnderTheProgramFolder", "M.AVI", {"GAME/M.AVI", "M.AVI"}, {}, 0, "C:\\GAME\\M.AVI"},
        FindCase{
            "BackslashNotUnderTheProgramFolder", "SUB\\\\M.AVI", {"GAME/SUB/M.AVI"}, {}, -1, ""},
        FindCase{"BackslashAsItStands",
                 "SUB\\\\M.AVI",
                 {"GAME/SUB/M.AVI", "SUB/M.AVI"},
                 {},
                 0,
                 "SUB\\M.AVI"},
        FindCase{"AFolderIsSkipped", "M.AVI", {"M.AVI"}, {"GAME/M.AVI"}, 0, "M.AVI"},
        FindCase{"OnlyAFolder", "M.AVI", {}, {"GAME/M.AVI", "M.AVI"}, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> HalfAMovie() {
    auto bytes = fixtures::MovieFile(Spec(MovieFormat::AviMjpeg, 3));
    EXPECT_TRUE(bytes);
    bytes->resize(bytes->size() / 2);
    return *bytes;
}

struct DamagedCase {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    std::int32_t result;
    std::uint32_t waitAtMost; // ms
};

class DamagedMovies : public VideoPlayerTest, public ::testing::WithParamInterface<DamagedCase> {};

// A file that is no movie returns its error, and one that breaks part way
// ends early: neither wait blocks.
TEST_P(DamagedMovies, ReturnTheirErrorOrEndEarlyAndNeverBlockAWait) {
    WriteGameFile("BAD.AVI", GetParam().make());
    Script("INIT.SO4", R"(
        _play_video R1, "BAD.AVI", 0, 0, 0, 64, 48, 0, 0, 1
        act 1
        _wait_video
        _wait_movie_or_key
        act 2
        _check_video R2, "BAD.AVI", 0, 0
        act 3
        _end
    )");
    Run();
    EXPECT_EQ(seen[1].r1, GetParam().result);
    EXPECT_LE(seen[2].time - seen[1].time, GetParam().waitAtMost);
    EXPECT_EQ(seen[3].r2, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedMovies,
    ::testing::Values(DamagedCase{"NoMovie", [] { return std::vector<std::uint8_t>(3000, 0x41); },
                                  static_cast<std::int32_t>(kMciErrInvalidFile), 240},
                      DamagedCase{"Empty", [] { return std::vector<std::uint8_t>{}; },
                                  static_cast<std::int32_t>(kMciErrInvalidFile), 240},
                      DamagedCase{"CutInHalf", &HalfAMovie, 0, 2900}),
    [](const auto& info) { return std::string(info.param.name); });

// The movie's tone reaches the mixer on the video channel while it plays,
// follows the wave channel's level, and stops with the close.
TEST_F(VideoPlayerTest, TheMoviesSoundIsInTheAudioFileAtTheWaveLevel) {
    Movie("T.AVI", Spec(MovieFormat::AviMjpeg, 3, 32, 24, true));
    Options().audioOut = Root() / "played.wav";
    Script("INIT.SO4", R"(
        _load_volume_settings R100
        _wait_until 1000
        _play_video R1, "T.AVI", 0, 0, 0, 0, 0, 0, 2, 0
        act 1
        _wait 1000
        act 2
        _mixer_set_wave_vol 250
        _wait 1000
        act 3
        _stop_video
        _wait 1000
        _end
    )");
    Run();
    ASSERT_TRUE(Host().FinishAudio());
    auto sound = fixtures::ReadPlainWave(ReadHostFile(Root() / "played.wav"));
    ASSERT_TRUE(sound.has_value());
    const std::size_t play = seen[1].time, lowered = seen[2].time, stopped = seen[3].time;
    EXPECT_LT(PeakBetween(*sound, 100, play - 10), 10);
    const long full = PeakBetween(*sound, play + 100, lowered - 10);
    EXPECT_GT(full, 4000);
    EXPECT_NEAR(static_cast<double>(PeakBetween(*sound, lowered + 100, stopped - 10)) / full, 0.25,
                0.02);
    EXPECT_LT(PeakBetween(*sound, stopped + 100, stopped + 900), 10);
}

} // namespace
} // namespace korva::test
