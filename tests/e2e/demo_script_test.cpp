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
        for (const char* name : {"INIT.SO4", "TITLE.256", "END.BMP", "PHOTO.JPG"})
            std::filesystem::copy_file(BuildDir() / "demo" / name, GameDir() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        WriteConfig(DefaultConfigLines());
    }
};

TEST_F(DemoScriptTest, RunsThroughItsPauseAndEndsByItself) {
    Options().maxMillis = 60000;
    InstallDemo();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre());
    EXPECT_FALSE(Host().TimedOut());
    EXPECT_THAT(DebugLines(), ElementsAre("demo: title shown", "demo: closing picture shown"));
    // Five seconds of title, one and a half of the closing picture.
    EXPECT_GE(Host().TimeGetTime(), 6500u);
    EXPECT_LT(Host().TimeGetTime(), 7000u);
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
        EXPECT_THAT(DebugLines(),
                    ElementsAre("demo: title shown", c.keyLine, "demo: closing picture shown"));
        EXPECT_GE(Host().TimeGetTime(), 2500u);
        EXPECT_LT(Host().TimeGetTime(), 3000u);
    }
}

} // namespace
} // namespace korva::test
