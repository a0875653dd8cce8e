// The bundled demo's script on the headless host: its pause, its key event
// and its clean end.
#include "commands/opcode_map.h"
#include "core/input_support.h"
#include "core/vm_state.h"
#include "graphics/animation.h"
#include "media/video_player.h"
#include "support/program_run.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

// Called after each engine tick's animations ran.
std::function<void(Engine&)> gTick;
void SampledAnimeTick(Engine& e) {
    AnimeTick(e);
    if (gTick)
        gTick(e);
}
void InstallSampled(Engine& e) {
    InstallKorvaSubsystems(e);
    e.hooks.AnimeTick = &SampledAnimeTick;
}
const ProgramProfile& KorvaTickProfile() {
    static const ProgramProfile p = [] {
        ProgramProfile copy = KorvaProfile();
        copy.InstallSubsystems = &InstallSampled;
        return copy;
    }();
    return p;
}

class DemoScriptTest : public InputFixture {
  protected:
    void InstallDemo() {
        for (const char* name : {"INIT.SO4", "TITLE.256", "TITLE.BMP", "END.BMP", "PHOTO.JPG",
                                 "MASK.BMP", "TUNE.MID", "CHIME.WAV", "SUNRISE.AVI"})
            std::filesystem::copy_file(BuildDir() / "demo" / name, GameDir() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        WriteConfig(DefaultConfigLines());
    }
    // The script's own log lines, without the media events.
    std::vector<std::string> DemoLines() const {
        std::vector<std::string> lines;
        for (const std::string& l : DebugLines())
            if (l.starts_with("demo: "))
                lines.push_back(l);
        return lines;
    }
};

TEST_F(DemoScriptTest, RunsThroughItsPausesAndEndsByItself) {
    Options().maxMillis = 60000;
    InstallDemo();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_FALSE(Host().TimedOut());
    EXPECT_THAT(DemoLines(), ElementsAre("demo: title shown", "demo: message typed",
                                         "demo: answer 1(0X00000001)", "demo: photo shown"));
    // Five seconds of title, the message's click wait going on by itself
    // after about ten seconds, its second page and pause, the answers taken
    // after about ten seconds more, the spiral that brings in the photograph
    // and two seconds of it.
    EXPECT_GE(Host().TimeGetTime(), 30000u);
    EXPECT_LT(Host().TimeGetTime(), 35500u);
}

// A click once the first page stands goes on to the second at once.
TEST_F(DemoScriptTest, AClickEndsTheMessagesClickWait) {
    Options().maxMillis = 60000;
    Options().input = {Move(9500, 300, 200), Button(9500, vk::LButton, true),
                       Button(9550, vk::LButton, false)};
    InstallDemo();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_THAT(DemoLines(), ElementsAre("demo: title shown", "demo: message typed",
                                         "demo: answer 1(0X00000001)", "demo: photo shown"));
    EXPECT_GE(Host().TimeGetTime(), 25000u);
    EXPECT_LT(Host().TimeGetTime(), 29500u);
}

TEST_F(DemoScriptTest, AKeyCutsThePauseShort) {
    struct Case {
        const char* name;
        InputEvent down, up;
        const char* keyLine;
    };
    const Case cases[] = {
        {"space", Key(1000, vk::Space, true), Key(1050, vk::Space, false),
         "demo: key 32(0X00000020)"},
        {"left button", Button(1000, vk::LButton, true), Button(1050, vk::LButton, false),
         "demo: key 1(0X00000001)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Options().maxMillis = 60000;
        Options().input = {c.down, c.up};
        InstallDemo();
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_THAT(BoxTexts(), ElementsAre());
        EXPECT_THAT(DemoLines(), ElementsAre("demo: title shown", c.keyLine, "demo: message typed",
                                             "demo: answer 1(0X00000001)", "demo: photo shown"));
        EXPECT_GE(Host().TimeGetTime(), 27000u);
        EXPECT_LT(Host().TimeGetTime(), 31500u);
    }
}

// Headless with an audio file: the tune sounds from the start, the chime once
// an answer is taken, and both are in the file.
TEST_F(DemoScriptTest, TheTuneAndTheChimeAreInTheAudioFile) {
    Options().maxMillis = 60000;
    Options().audioOut = Root() / "played.wav";
    InstallDemo();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre());
    auto lines = DebugLines();
    EXPECT_THAT(lines, ::testing::Contains("midi play: C:\\GAME\\TUNE.MID"));
    EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("wave play: 400 ms")));
    auto wav = ReadHostFile(Root() / "played.wav");
    ASSERT_GT(wav.size(), 44u + 4 * 44100u * 3);
    // Loud samples in the first three seconds: the tune.
    int loud = 0;
    for (std::size_t at = 44; at + 1 < 44 + 4 * 44100u * 3; at += 2)
        loud += std::abs(static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8)) > 500;
    EXPECT_GT(loud, 1000);
}

TEST_F(DemoScriptTest, AMarkBlinksOnTheTitleUntilTheClosingPicture) {
    Options().maxMillis = 60000;
    InstallDemo();
    // The mark's corner in the main window, sampled at each engine tick.
    std::vector<std::uint32_t> seen;
    gTick = [&](Engine& e) {
        const Framebuffer* fb = e.host.WindowPixels(e.surfaces[0].window);
        if (fb && fb->width > 615 && fb->height > 455)
            seen.push_back(fb->pixels[static_cast<std::size_t>(455 * fb->width + 615)] & 0xFFFFFF);
    };
    EXPECT_EQ(RunProgram(KorvaTickProfile()), 0);
    gTick = nullptr;
    int letter = 0, shadow = 0;
    for (std::uint32_t c : seen) {
        letter += c == 0xFFFFF0;
        shadow += c == 0x101018;
    }
    EXPECT_GT(letter, 10);
    EXPECT_GT(shadow, 10);
    // The closing picture is left alone by the stopped animation.
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.back(), 0xFFFFF0u);
    EXPECT_NE(seen.back(), 0x101018u);
}

TEST_F(DemoScriptTest, TheClickWaitMarkBlinksOnlyWhileTheMessageWaits) {
    Options().maxMillis = 60000;
    InstallDemo();
    // The mark's middle and the wait mode at each engine tick.
    struct Seen {
        int mode;
        std::uint32_t pixel;
    };
    std::vector<Seen> seen;
    gTick = [&](Engine& e) {
        const Framebuffer* fb = e.host.WindowPixels(e.surfaces[0].window);
        // The wait counts also while the timer event's handler runs above it.
        int mode = e.vm.mode;
        for (int i = 0; i < e.vm.depth; ++i)
            if (e.vm.stack[static_cast<std::size_t>(i)] == kModeClickWait)
                mode = kModeClickWait;
        if (fb && fb->width > 585 && fb->height > 449)
            seen.push_back(
                {mode, fb->pixels[static_cast<std::size_t>(449 * fb->width + 585)] & 0xFFFFFF});
    };
    EXPECT_EQ(RunProgram(KorvaTickProfile()), 0);
    gTick = nullptr;
    int waiting = 0, markWhileWaiting = 0, markOtherwise = 0;
    bool waited = false;
    for (const Seen& s : seen) {
        const bool mark = s.pixel == 0xFFFFF0;
        if (s.mode == kModeClickWait) {
            waited = true;
            ++waiting;
            markWhileWaiting += mark;
        } else if (waited) {
            markOtherwise += mark;
        }
    }
    EXPECT_GT(waiting, 20);
    EXPECT_GT(markWhileWaiting, 5);
    EXPECT_LT(markWhileWaiting, waiting); // it blinks
    EXPECT_EQ(markOtherwise, 0);          // and is gone once the wait ended
}

// The movie on the closing picture: about one and a half seconds of ticks
// with it playing, after the photograph came in, and the sun risen into the
// middle of its window by its end.
TEST_F(DemoScriptTest, TheSunRisesInTheClosingPicturesCornerOnce) {
    Options().maxMillis = 60000;
    InstallDemo();
    int playing = 0, sun = 0, early = 0;
    gTick = [&](Engine& e) {
        const Framebuffer* fb = e.host.WindowPixels(e.surfaces[0].window);
        if (!IsVideoPlaying(e) || !fb || fb->width <= 544 || fb->height <= 79)
            return;
        ++playing;
        const std::uint32_t c = fb->pixels[static_cast<std::size_t>(79 * fb->width + 544)];
        sun += (c >> 16 & 0xFF) > 0xD0 && (c >> 8 & 0xFF) > 0x90;
        early += e.host.TimeGetTime() < 25000;
    };
    EXPECT_EQ(RunProgram(KorvaTickProfile()), 0);
    gTick = nullptr;
    EXPECT_GE(playing, 1500 / 55 - 1);
    EXPECT_LE(playing, 1500 / 55 + 2);
    EXPECT_GT(sun, 0);
    EXPECT_EQ(early, 0);
    auto lines = DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "video end"), 1);
}

} // namespace
} // namespace korva::test
