// The bundled demo's script on the headless host: its pause, its key event
// and its clean end.
#include "core/input_support.h"
#include "support/program_run.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

class DemoScriptTest : public InputFixture {
  protected:
    void InstallDemo() {
        for (const char* name : {"INIT.SO4", "TITLE.BMP", "END.BMP"})
            std::filesystem::copy_file(BuildDir() / "demo" / name, GameDir() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        WriteConfig(DefaultConfigLines());
    }
};

TEST_F(DemoScriptTest, RunsThroughItsPausesAndEndsByItself) {
    Options().maxMillis = 60000;
    InstallDemo();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_FALSE(Host().TimedOut());
    EXPECT_THAT(DebugLines(), ElementsAre("demo: title shown", "demo: message typed",
                                          "demo: closing picture shown"));
    // Five seconds of title, the message's click wait going on by itself
    // after about ten seconds, its second page and pause, one and a half
    // seconds of the closing picture.
    EXPECT_GE(Host().TimeGetTime(), 18000u);
    EXPECT_LT(Host().TimeGetTime(), 21000u);
}

// A click once the first page stands goes on to the second at once.
TEST_F(DemoScriptTest, AClickEndsTheMessagesClickWait) {
    Options().maxMillis = 60000;
    Options().input = {Move(9500, 300, 200), Button(9500, vk::LButton, true),
                       Button(9550, vk::LButton, false)};
    InstallDemo();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_THAT(DebugLines(), ElementsAre("demo: title shown", "demo: message typed",
                                          "demo: closing picture shown"));
    EXPECT_GE(Host().TimeGetTime(), 13000u);
    EXPECT_LT(Host().TimeGetTime(), 15000u);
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
        EXPECT_THAT(DebugLines(), ElementsAre("demo: title shown", c.keyLine, "demo: message typed",
                                              "demo: closing picture shown"));
        EXPECT_GE(Host().TimeGetTime(), 14000u);
        EXPECT_LT(Host().TimeGetTime(), 17000u);
    }
}

} // namespace
} // namespace korva::test
