// Image plug-ins: the scan of the program's folder keeps only modules with
// the needed functions, a later scan replaces the list and shutdown empties
// it; a picture goes through the first plug-in that takes it and is drawn
// by the DIB drawer, whose checks hold for what a plug-in hands back. The
// test plug-in reads "KTP" files (see tests/plugin/test_plugin.cpp).
#include "graphics/fill_copy_support.h"
#include "graphics/image_load.h"
#include "graphics/image_plugins.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace korva::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

namespace fs = std::filesystem;

// A KTP picture of w x h pixels, colour (x * 40, y * 60, 7) as R, G, B.
Bytes Ktp(char kind, int w, int h) {
    Bytes f = {'K',
               'T',
               'P',
               static_cast<std::uint8_t>(kind),
               static_cast<std::uint8_t>(w),
               0,
               static_cast<std::uint8_t>(h),
               0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.insert(f.end(),
                     {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 7});
    return f;
}

class ImagePluginTest : public FillCopyTest {
  protected:
    void SetUp() override {
        FillCopyTest::SetUp();
        const fs::path from = KORVA_TEST_PLUGIN_DIR;
        // Found in name order: the module without GetPicture comes first.
        fs::copy_file(from / "NOPICT.spi", GameDir() / "A.SPI");
        fs::copy_file(from / "TESTPIC.spi", GameDir() / "B.SPI");
        WriteGameFile("C.SPI", std::string_view("not a module"));
        fs::create_directory(GameDir() / "D.SPI");
        WriteGameFile("PIC.KTP", Ktp('1', 3, 2));
        WriteGameFile("SHORT.KTP", Ktp('S', 4, 4));
        WriteGameFile("NONE.KTP", Ktp('N', 2, 2));
        WriteGameFile("OTHER.XYZ", std::string_view("no plug-in knows me"));
    }
    static std::uint32_t KtpPixel(int x, int y) {
        return static_cast<std::uint32_t>(7 << 16 | (y * 60) << 8 | (x * 40)); // B, G, R
    }
};

TEST_F(ImagePluginTest, TheScanKeepsCompleteModulesAndPicturesGoThroughThem) {
    Reply(IdOk);
    Reply(IdOk);
    Reply(IdOk);
    RunProbe([&](Engine& e) {
        Surface& s = Make(e, 3, 24, 6, 4);
        Paint(s, 0x777777);
        // Before any scan no plug-in takes a file.
        EXPECT_EQ(LoadGrph24(e, "PIC.KTP", 3, -1, 0), 0);

        LoadImagePlugins(e);
        ASSERT_EQ(e.images.plugins.size(), 1u);
        LoadImagePlugins(e); // a second scan replaces the list
        EXPECT_EQ(e.images.plugins.size(), 1u);

        e.images.placement = {2, 1, 0, 0};
        // Key B | G << 8 | R << 16 of pixel (1, 0): transparent.
        EXPECT_EQ(LoadGrph24(e, "PIC.KTP", 3, static_cast<int>(SwapRB(KtpPixel(1, 0))), 0), 1);
        EXPECT_EQ(e.images.placement.w, 3);
        EXPECT_EQ(e.images.placement.h, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(Px(s, 2 + x, 1 + y), x == 1 && y == 0 ? 0x777777u : KtpPixel(x, y));
        EXPECT_EQ(Px(s, 1, 1), 0x777777u);

        EXPECT_EQ(LoadGrph24(e, "SHORT.KTP", 3, -1, 0), 0); // fewer bits than its header says
        EXPECT_EQ(LoadGrph24(e, "NONE.KTP", 3, -1, 0), 0);  // no picture, no box
        EXPECT_EQ(LoadGrph24(e, "OTHER.XYZ", 3, -1, 0), 0);
        FreeImagePlugins(e);
        EXPECT_TRUE(e.images.plugins.empty());
    });
    EXPECT_THAT(BoxTexts(),
                ElementsAre("PIC.KTP をロードすることは出来ません(命令:loadgrph) (INIT.SO4)",
                            "SHORT.KTP が壊れています (INIT.SO4)",
                            "OTHER.XYZ をロードすることは出来ません(命令:loadgrph) (INIT.SO4)"));
    const std::vector<std::string> log = DebugLines();
    EXPECT_THAT(log, ::testing::Contains(HasSubstr("without its functions skipped: A.SPI")));
    EXPECT_THAT(log, ::testing::Contains(HasSubstr("not loaded: C.SPI")));
}

TEST_F(ImagePluginTest, ScriptsScanAndLoadAndShutdownReleases) {
    WriteScript("INIT.SO4", "_graph_load_plugins\n"
                            "_load_grph24b 0, -1, 0, 4, 3, \"PIC.KTP\", R10, R11, R12, R13\n"
                            ".op 0x3F0\n"
                            "_end");
    bool probed = false;
    gProbe = [&](Engine& e) {
        probed = true;
        EXPECT_EQ(e.images.plugins.size(), 1u);
        EXPECT_THAT(std::vector<std::int32_t>(e.scriptVars.begin() + 10, e.scriptVars.begin() + 14),
                    ElementsAre(4, 3, 3, 2));
    };
    RunProgram(KorvaTestProfile());
    EXPECT_TRUE(probed);
    EXPECT_TRUE(E().images.plugins.empty());
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

TEST_F(ImagePluginTest, TheRemovalProgramScansNothing) {
    WriteScript("PELTAN.SO4", "_graph_load_plugins\n.op 0x3F0\n_end");
    bool probed = false;
    gProbe = [&](Engine& e) {
        probed = true;
        EXPECT_TRUE(e.images.plugins.empty());
    };
    RunProgram(PeltanTestProfile());
    EXPECT_TRUE(probed);
}

} // namespace
} // namespace korva::test
