// The engine palette: the fade by level, its steps on the engine tick, and
// the 8-bit surfaces following it into their windows.
#include "core/script_vars.h"
#include "graphics/graphics_fixture.h"
#include "graphics/palette.h"
#include "graphics/window_blit.h"

#include <gmock/gmock.h>

namespace korva::test {
namespace {

class PaletteTest : public GraphicsTest {
  protected:
    // An engine with its variables and palette as start-up leaves them.
    Engine& PaletteEngine() {
        Engine& e = NewEngine(KorvaTestProfile());
        e.scriptVars.assign(4000, 0);
        PresetSystemVars(e);
        InitPalette(e);
        return e;
    }
};

TEST_F(PaletteTest, FadeLevelsFollowTheFormula) {
    struct Case {
        std::uint32_t base; // 0x00RRGGBB
        int level;
        std::uint32_t dark, bright; // 0x00BBGGRR
        std::uint32_t faded;
    };
    const Case cases[] = {
        {0x123456, 255, 0x000000, 0xFFFFFF, 0x123456}, // both neutral levels
        {0x123456, 256, 0x000000, 0xFFFFFF, 0x123456},
        {0xFFFFFF, 0, 0x000000, 0xFFFFFF, 0x000000},   // fully dark
        {0x000000, 511, 0x000000, 0xFFFFFF, 0xFEFEFE}, // within one step of white
        {0x000000, 600, 0x000000, 0xFFFFFF, 0xFEFEFE}, // above 511 counts as 511
        {0xC8C8C8, 128, 0x000000, 0xFFFFFF, 0x646464}, // halfway to black
        {0x646464, 384, 0x000000, 0xFFFFFF, 0xB1B1B1}, // halfway to white
        {0x000000, 0, 0x0000FF, 0xFFFFFF, 0xFE0000},   // the dark colour's low byte is red
        {0x000000, 0, 0xFF0000, 0xFFFFFF, 0x0000FE},   // and its third byte blue
        {0xFFFFFF, -1, 0x000000, 0xFFFFFF, 0x000000},  // below 0: not capped
    };
    Engine& e = PaletteEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.base << " level " << std::dec << c.level);
        SetVar(e, kVarFadeLevel, c.level);
        SetVar(e, kVarFadeDark, static_cast<std::int32_t>(c.dark));
        SetVar(e, kVarFadeBright, static_cast<std::int32_t>(c.bright));
        SetPaletteEntry(e, 10, c.base);
        EXPECT_EQ(e.palette.baseColorTable[10], c.base);
        EXPECT_EQ(e.palette.dibColorTable[10], c.faded);
        const LogPaletteEntry& log = e.palette.logPalette.entries[10];
        EXPECT_EQ(log.red, c.faded >> 16 & 0xFF);
        EXPECT_EQ(log.blue, c.faded & 0xFF);
        EXPECT_EQ(log.flags, kPcReserved);
        // The same through a full application of the fade.
        e.palette.dibColorTable[10] = 0;
        ApplyPaletteFade(e);
        EXPECT_EQ(e.palette.dibColorTable[10], c.faded);
    }
}

TEST_F(PaletteTest, StaticAndUnchangeableEntriesKeepTheirBaseColour) {
    Engine& e = PaletteEngine();
    EXPECT_EQ(e.palette.dibColorTable[7], 0xC0C0C0u);
    EXPECT_EQ(e.palette.dibColorTable[255], 0xFFFFFFu);
    EXPECT_EQ(e.palette.changeable[9], 0);
    EXPECT_EQ(e.palette.changeable[10], 1);
    EXPECT_EQ(e.palette.changeable[245], 1);
    EXPECT_EQ(e.palette.changeable[246], 0);
    EXPECT_EQ(e.palette.logPalette.version, 0x300);

    SetPaletteEntry(e, 20, 0x808080);
    e.palette.changeable[20] = 0;
    SetVar(e, kVarFadeLevel, 0);
    ApplyPaletteFade(e);
    EXPECT_EQ(e.palette.dibColorTable[7], 0xC0C0C0u);
    EXPECT_EQ(e.palette.dibColorTable[20], 0x808080u);
    EXPECT_EQ(e.palette.dibColorTable[21], 0u);

    // Indexes outside the palette are dropped.
    SetPaletteEntry(e, 256, 0x123456);
    SetPaletteEntry(e, -1, 0x123456);
    EXPECT_FALSE(e.debugLog.lines.empty());
}

TEST_F(PaletteTest, AStepOfZeroOrAReachedTargetEndsTheFade) {
    Engine& e = PaletteEngine();
    EXPECT_EQ(IsPaletteFadeDone(e), 1); // level 256, target 256
    SetVar(e, kVarFadeTarget, 100);
    EXPECT_EQ(IsPaletteFadeDone(e), 0);
    SetVar(e, kVarFadeStep, 0);
    EXPECT_EQ(IsPaletteFadeDone(e), 1);
    PaletteFadeStep(e);
    EXPECT_EQ(GetVar(e, kVarFadeLevel), 256);
    // A step past the target stops at it.
    SetVar(e, kVarFadeStep, 1000);
    PaletteFadeStep(e);
    EXPECT_EQ(GetVar(e, kVarFadeLevel), 100);
    SetVar(e, kVarFadeTarget, 511);
    SetVar(e, kVarFadeStep, INT32_MIN); // wraps, never faults
    PaletteFadeStep(e);
}

TEST_F(PaletteTest, FadeStepsOncePerTickAndRepaintsTheScreen) {
    std::string source = ".op 0x3F0\n";
    for (int i = 0; i < 40; ++i)
        source += ".op 0x3F1\n.op 0x3F0\n"; // yield, so that each probe sees one more tick
    source += "_end\n";
    WriteScript("INIT.SO4", source);
    std::vector<int> levels;
    std::vector<std::uint32_t> pixels;
    gProbe = [&](Engine& e) {
        if (levels.empty()) {
            SetPaletteEntry(e, 10, 0xFFFFFF);
            e.surfaces[0].dib.pixels[0] = 10;
            SetVar(e, kVarFadeTarget, 0);
            SetVar(e, kVarFadeStep, 8);
            SetPalette(e);
        }
        levels.push_back(GetVar(e, kVarFadeLevel));
        pixels.push_back(Host().WindowPixels(e.app.mainWindow)->pixels[0]);
    };
    RunProgram(KorvaTestProfile());
    ASSERT_EQ(levels.size(), 41u);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int level = std::max(0, 256 - 8 * static_cast<int>(i));
        EXPECT_EQ(levels[i], level) << i;
        const std::uint32_t c = level >= 255 ? 255 : FadeComponent(255, 0, 255 - level);
        EXPECT_EQ(pixels[i], c << 16 | c << 8 | c) << i;
    }
    EXPECT_EQ(levels[32], 0); // 32 ticks from 256 to 0 with step 8
    EXPECT_EQ(pixels[32], 0u);
}

TEST_F(PaletteTest, EightBitSurfaceShowsThroughThePaletteInTheMainWindow) {
    RunProbe([&](Engine& e) {
        SetPaletteEntry(e, 10, 0x102030);
        SetPaletteEntry(e, 11, 0xA0B0C0);
        SetPalette(e);
        Surface& s = e.surfaces[0];
        ASSERT_EQ(s.bitsPerPixel, 8);
        for (int x = 0; x < 4; ++x)
            *s.PixelBytes(x + 2, 1) = static_cast<std::uint8_t>(x % 2 ? 11 : 10);
        *s.PixelBytes(0, 0) = 249; // a static colour: red

        const Framebuffer& fb = *Host().WindowPixels(e.app.mainWindow);
        auto at = [&](int x, int y) {
            return fb.pixels[static_cast<std::size_t>(y * fb.width + x)];
        };
        // Refresh other than exactly 1 leaves the window to its next paint.
        RefreshIfShown(e, 0, 0, 0, 8, 2, 2);
        EXPECT_EQ(at(2, 1), 0u);
        RefreshIfShown(e, 0, 0, 0, 8, 2, 1);
        EXPECT_EQ(at(0, 0), 0xFF0000u);
        EXPECT_EQ(at(2, 1), 0x102030u);
        EXPECT_EQ(at(3, 1), 0xA0B0C0u);
        EXPECT_EQ(at(5, 1), 0xA0B0C0u);
        EXPECT_EQ(at(6, 1), 0u);

        // A fade reaches the window with the next SetPalette.
        SetVar(e, kVarFadeLevel, 0);
        ApplyPaletteFade(e);
        EXPECT_EQ(at(3, 1), 0xA0B0C0u);
        SetPalette(e);
        EXPECT_EQ(at(3, 1), 0u);
        EXPECT_EQ(at(0, 0), 0xFF0000u); // static entries never fade
        EXPECT_GT(e.palette.selectCount, 0);
        EXPECT_FALSE(e.palette.oldPaletteHeld); // every select was restored
    });
}

TEST_F(PaletteTest, TwentyFourBitSurfaceShowsItsBytesAsBlueGreenRed) {
    RunProbe([&](Engine& e) {
        ASSERT_EQ(CreateDIB(e, 0, e.palette.dibColorTable, 24), 1);
        Surface& s = e.surfaces[0];
        std::uint8_t* p = s.PixelBytes(3, 2, 3);
        ASSERT_NE(p, nullptr);
        p[0] = 0x11; // blue
        p[1] = 0x22; // green
        p[2] = 0x33; // red
        PaintSurfaceWindow(e, 0);
        const Framebuffer& fb = *Host().WindowPixels(e.app.mainWindow);
        EXPECT_EQ(fb.pixels[static_cast<std::size_t>(2 * fb.width + 3)], 0x332211u);
        // A 24-bit section has no colour table to follow the palette.
        SetVar(e, kVarFadeLevel, 0);
        ApplyPaletteFade(e);
        SetPalette(e);
        EXPECT_EQ(fb.pixels[static_cast<std::size_t>(2 * fb.width + 3)], 0x332211u);
    });
}

TEST_F(PaletteTest, PaletteWindowShowsSwatchesAndReopensWhereItWasClosed) {
    RunProbe([&](Engine& e) {
        ASSERT_EQ(TogglePaletteWindow(e, e.app.mainWindow), 0);
        Surface& s = e.surfaces[kPaletteWindowSlot];
        ASSERT_TRUE(s.HasDib());
        EXPECT_EQ(s.width, 160);
        EXPECT_EQ(*s.PixelBytes(0, 0), 0);
        EXPECT_EQ(*s.PixelBytes(159, 0), 15);
        EXPECT_EQ(*s.PixelBytes(10, 10), 17);
        EXPECT_EQ(*s.PixelBytes(159, 159), 255);
        WindowPoint main = ClientCorner(e, e.surfaces[0]);
        WindowPoint own = ClientCorner(e, s);
        EXPECT_EQ(own.x - main.x, 240);
        EXPECT_EQ(own.y - main.y, 400);

        ASSERT_TRUE(MoveSurfaceWindow(e, kPaletteWindowSlot, s.windowX + 5, s.windowY - 7));
        ASSERT_EQ(TogglePaletteWindow(e, e.app.mainWindow), 0);
        EXPECT_FALSE(s.HasDib());
        ASSERT_EQ(TogglePaletteWindow(e, e.app.mainWindow), 0);
        own = ClientCorner(e, s);
        EXPECT_EQ(own.x - main.x, 245);
        EXPECT_EQ(own.y - main.y, 393);
    });
}

TEST_F(PaletteTest, PaletteQueryRealisesOnceForTheFocusedSurface) {
    RunProbe([&](Engine& e) {
        ASSERT_EQ(MakeSurface(e, 1, 1, 0, 0, 0, 8, 8), 1);
        // No window of the program has the focus: every flag clears but this one.
        EXPECT_EQ(OnQueryNewPalette(e, 1, 0), 1);
        EXPECT_EQ(e.surfaces[0].paletteFlag, 0);
        EXPECT_EQ(e.surfaces[1].paletteFlag, 1);
        EXPECT_EQ(e.surfaces[200].paletteFlag, 0);
        // The main window takes the focus: realised once, then not again.
        EXPECT_EQ(OnQueryNewPalette(e, 0, e.app.mainWindow), 1);
        EXPECT_EQ(e.surfaces[0].paletteFlag, 1);
        EXPECT_EQ(OnQueryNewPalette(e, 0, e.app.mainWindow), 0);
    });
}

} // namespace
} // namespace korva::test
