// Transition steps as the window shows them, on small screens: the picture
// after the first, a middle and the last step of each family, worked out
// from the transitions' geometry (fixed-size pieces clipped to the
// screen), and the blends of the 24-bit mask transitions at their steps.
#include "core/flow_support.h"
#include "graphics/screen_effects.h"
#include "graphics/surface.h"
#include "graphics/zoom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korva::test {
namespace {

constexpr int kScreen = 6, kSource = 5;

// The window's pixel after each present that reached it, with the time.
struct PresentRecorder {
    struct Picture {
        std::uint32_t at = 0;
        std::vector<std::uint32_t> pixels; // the top-left width x height
    };
    bool on = false;
    int width = 0, height = 0;
    std::uint32_t start = 0;
    std::function<std::uint32_t()> now;
    std::vector<Picture> pictures;

    static std::vector<std::uint32_t> Region(const Framebuffer& fb, int w, int h) {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(x < fb.width && y < fb.height
                                  ? fb.pixels[static_cast<std::size_t>(y * fb.width + x)]
                                  : 0xFFFFFFFFu);
        return out;
    }
    void Take(const Framebuffer& fb) {
        if (on)
            pictures.push_back({now(), Region(fb, width, height)});
    }
    // What the window showed at `ms` after the start: the last present by then.
    const std::vector<std::uint32_t>* At(std::uint32_t ms) const {
        const std::vector<std::uint32_t>* found = nullptr;
        for (const Picture& p : pictures)
            if (p.at - start <= ms)
                found = &p.pixels;
        return found;
    }
};

class TransitionFramesTest : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        Options().onPresent = [this](WindowId, const Framebuffer& fb) { recorder.Take(fb); };
    }

    static void MakeSurface(Engine& e, int slot, int w, int h) {
        Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.type = 0;
        s.width = w;
        s.height = h;
        ASSERT_EQ(CreateDIB(e, slot, e.palette.dibColorTable, 24), 1);
    }
    static void SetPixel(Surface& s, int x, int y, std::uint32_t rgb) {
        std::uint8_t* p = s.PixelBytes(x, y, 3);
        p[0] = static_cast<std::uint8_t>(rgb);
        p[1] = static_cast<std::uint8_t>(rgb >> 8);
        p[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    static std::uint32_t GetPixel(const Surface& s, int x, int y) {
        const std::uint8_t* p = s.PixelBytes(x, y, 3);
        return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    // The transition size and tables for a w x h screen.
    static void Prepare(Engine& e, int w, int h) {
        e.effects.screen.width = w;
        e.effects.screen.height = h;
        InitWaveTable(e);
        InitRuleFadeTable(e);
    }
    // The window starts out showing the screen's old picture.
    void PaintWindow(Engine& e, int w, int h, const std::function<std::uint32_t(int, int)>& at) {
        Framebuffer* fb = Host().WindowPixels(e.app.mainWindow);
        ASSERT_NE(fb, nullptr);
        ASSERT_GE(fb->width, w);
        ASSERT_GE(fb->height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fb->pixels[static_cast<std::size_t>(y * fb->width + x)] = at(x, y);
    }
    void StartRecording(int w, int h) {
        recorder.width = w;
        recorder.height = h;
        recorder.now = [this] { return Host().TimeGetTime(); };
        recorder.start = Host().TimeGetTime();
        recorder.pictures.clear();
        recorder.pictures.push_back(
            {recorder.start,
             PresentRecorder::Region(*Host().WindowPixels(E().app.mainWindow), w, h)});
        recorder.on = true;
    }
    std::uint32_t Elapsed() { return Host().TimeGetTime() - recorder.start; }

    PresentRecorder recorder;
};

// ---------------------------------------------------------------------------
// Classic transitions and the scroll. The old picture has red 100, the new
// one red 200 (201 from row 256 on); green is the row, blue the column, so a
// pixel shows where it came from.

std::uint32_t OldPixel(int x, int y) {
    return 100u << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 | static_cast<std::uint32_t>(x);
}
std::uint32_t NewPixel(int x, int y) {
    return static_cast<std::uint32_t>(200 + (y >> 8)) << 16 |
           static_cast<std::uint32_t>(y & 0xFF) << 8 | static_cast<std::uint32_t>(x);
}

struct FrameCheck {
    int ms; // after the start; -1: when the transition has returned
    // One character per cell, rows one after the other (spaces are only for
    // reading): '.' the old picture, '#' the new one, 'k' black, a letter of
    // the case's shifts the new picture from that many rows further down.
    const char* picture;
};

struct FramesCase {
    const char* name;
    std::int32_t type; // 0 with scrollEnd set: ScrollEffect
    int w, h, cellW, cellH;
    std::vector<FrameCheck> checks;
    std::uint32_t elapsed; // ms the whole transition takes
    std::map<char, int> shifts = {};
    std::int32_t scrollStep = 0, scrollEnd = 0;
};
void PrintTo(const FramesCase& c, std::ostream* os) {
    *os << c.name;
}

class TransitionFrames : public TransitionFramesTest,
                         public ::testing::WithParamInterface<FramesCase> {
  protected:
    static std::uint32_t Expected(const FramesCase& c, char code, int x, int y) {
        if (code == '.')
            return OldPixel(x, y);
        if (code == '#')
            return NewPixel(x, y);
        if (code == 'k')
            return 0;
        const auto it = c.shifts.find(code);
        return it == c.shifts.end() ? 0xFEFEFEFEu : NewPixel(x, y + it->second);
    }
    // The picture as cells: the code every pixel of a cell matches, or '?'.
    static std::string Cells(const FramesCase& c,
                             const std::function<std::uint32_t(int, int)>& pixel) {
        std::string codes = ".#k";
        for (const auto& [letter, shift] : c.shifts)
            codes += letter;
        std::string out;
        for (int cy = 0; cy < c.h / c.cellH; ++cy) {
            if (cy > 0)
                out += ' ';
            for (int cx = 0; cx < c.w / c.cellW; ++cx) {
                char found = '?';
                for (char code : codes) {
                    bool all = true;
                    for (int y = cy * c.cellH; all && y < (cy + 1) * c.cellH; ++y)
                        for (int x = cx * c.cellW; all && x < (cx + 1) * c.cellW; ++x)
                            all = pixel(x, y) == Expected(c, code, x, y);
                    if (all) {
                        found = code;
                        break;
                    }
                }
                out += found;
            }
        }
        return out;
    }
    // The expected picture laid out as Cells prints it.
    static std::string Layout(const FramesCase& c, const char* picture) {
        std::string cells;
        for (const char* p = picture; *p; ++p)
            if (*p != ' ')
                cells += *p;
        const std::size_t perRow = static_cast<std::size_t>(c.w / c.cellW);
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0 && i % perRow == 0)
                out += ' ';
            out += cells[i];
        }
        return out;
    }
};

TEST_P(TransitionFrames, ShowsThesePictures) {
    const FramesCase& c = GetParam();
    Script("INIT.SO4", "act 1\n_end");
    action = [this, &c](Engine& e, int) {
        MakeSurface(e, kScreen, c.w, c.h);
        MakeSurface(e, kSource, c.w, 4 * c.h);
        Surface& scr = e.surfaces[kScreen];
        Surface& src = e.surfaces[kSource];
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                SetPixel(scr, x, y, OldPixel(x, y));
        for (int y = 0; y < 4 * c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                SetPixel(src, x, y, NewPixel(x, y));
        Prepare(e, c.w, c.h);
        PaintWindow(e, c.w, c.h, OldPixel);
        // The screen draws into its own window (type 14 hands that window on
        // to its scrolls).
        scr.window = e.app.mainWindow;
        StartRecording(c.w, c.h);
        if (c.scrollEnd != 0)
            EXPECT_EQ(
                ScrollEffect(e, e.app.mainWindow, kScreen, kSource, 10, c.scrollStep, c.scrollEnd),
                0);
        else
            ScreenEffect(e, e.app.mainWindow, kScreen, kSource, c.type);
        recorder.on = false;
        scr.window = 0;
        EXPECT_EQ(Elapsed(), c.elapsed);
        for (const FrameCheck& check : c.checks) {
            const std::vector<std::uint32_t>* shown =
                check.ms < 0 ? &recorder.pictures.back().pixels
                             : recorder.At(static_cast<std::uint32_t>(check.ms));
            ASSERT_NE(shown, nullptr);
            const std::string got = Cells(
                c, [&](int x, int y) { return (*shown)[static_cast<std::size_t>(y * c.w + x)]; });
            EXPECT_EQ(got, Layout(c, check.picture)) << "at " << check.ms << " ms";
        }
        // The screen surface keeps the final picture.
        const std::string kept = Cells(c, [&](int x, int y) { return GetPixel(scr, x, y); });
        EXPECT_EQ(kept, Layout(c, c.checks.back().picture)) << "screen surface";
    };
    EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TransitionFrames,
    ::testing::Values(
        // Type 1: 24-row bands shown top to bottom; the picture is copied first.
        FramesCase{"WipeDown",
                   1,
                   16,
                   96,
                   8,
                   8,
                   {{0, "## ## ## .. .. .. .. .. .. .. .. .."},
                    {20, "## ## ## ## ## ## .. .. .. .. .. .."},
                    {380, "## ## ## ## ## ## ## ## ## ## ## ##"},
                    {-1, "## ## ## ## ## ## ## ## ## ## ## ##"}},
                   400},
        // Type 2: 32-pixel columns left to right; the last one half outside.
        FramesCase{"ColumnsRight",
                   2,
                   80,
                   8,
                   16,
                   8,
                   {{0, "##..."}, {20, "####."}, {40, "#####"}, {380, "#####"}, {-1, "#####"}},
                   400},
        // Type 3: 12-row bands opening from the middle up and down.
        FramesCase{"BandsFromTheMiddle",
                   3,
                   16,
                   96,
                   8,
                   12,
                   {{0, ".. .. .. ## ## .. .. .."},
                    {20, ".. .. ## ## ## ## .. .."},
                    {380, "## ## ## ## ## ## ## ##"},
                    {-1, "## ## ## ## ## ## ## ##"}},
                   400},
        // Type 4: 16-pixel columns from the middle outward; the third step's
        // columns start left of the screen and end right of it.
        FramesCase{"ColumnsFromTheMiddle",
                   4,
                   80,
                   8,
                   8,
                   8,
                   {{0, "...####..."},
                    {20, ".########."},
                    {40, "##########"},
                    {380, "##########"},
                    {-1, "##########"}},
                   400},
        // Type 5: 40 x 40 tiles of a 16 x 12 grid in a clockwise spiral; on
        // an 80 x 48 screen the tiles of the second row come at steps 51, 52.
        FramesCase{"Spiral",
                   5,
                   80,
                   48,
                   8,
                   8,
                   {{0, "#####..... #####..... #####..... #####..... #####..... .........."},
                    {5, "########## ########## ########## ########## ########## .........."},
                    {250, "########## ########## ########## ########## ########## .........."},
                    {255, "########## ########## ########## ########## ########## #####....."},
                    {260, "########## ########## ########## ########## ########## ##########"},
                    {955, "########## ########## ########## ########## ########## ##########"},
                    {-1, "########## ########## ########## ########## ########## ##########"}},
                   960},
        // Type 7: the four corners, each placed against the middle line; once
        // they are taller than half the screen their far parts are cut off,
        // and the last steps find no source rows left to copy.
        FramesCase{"CornersToTheMiddle",
                   7,
                   64,
                   48,
                   16,
                   12,
                   {{0, ".... u..u d..d ...."},
                    {40, "#### #### #### ####"},
                    {80, "dddd dddd uuuu uuuu"},
                    {760, "AAAA BBBB CCCC DDDD"},
                    {-1, "#### #### #### ####"}},
                   800,
                   {{'u', -12}, {'d', 12}, {'A', 180}, {'B', 168}, {'C', -24}, {'D', -36}}},
        // Type 8: blinds every 24 rows, 2 rows more per step; rows 22 and 23
        // of each blind only come with the end.
        FramesCase{"Blinds",
                   8,
                   8,
                   48,
                   8,
                   2,
                   {{0, "............ ............"},
                    {30, "#........... #..........."},
                    {180, "######...... ######......"},
                    {330, "###########. ###########."},
                    {-1, "############ ############"}},
                   360},
        // Type 9: every 16th row, one row further each step.
        FramesCase{"InterlacedRows",
                   9,
                   8,
                   32,
                   8,
                   1,
                   {{0, "#............... #..............."},
                    {280, "########........ ########........"},
                    {600, "################ ################"}},
                   640},
        // Type 10: the staircase of 20-pixel columns; once the stairs reach
        // past the right edge the columns of the lower stairs wait.
        FramesCase{"Staircase",
                   10,
                   80,
                   8,
                   2,
                   8,
                   {{0, "#......................................."},
                    {100, "#####.....####......##........#........."},
                    {1175, "########################################"},
                    {-1, "########################################"}},
                   1200},
        // Type 11: the same staircase along 20-row bands.
        FramesCase{"StaircaseDown",
                   11,
                   8,
                   80,
                   8,
                   2,
                   {{0, "#......................................."},
                    {80, "#####.....####......##........#........."},
                    {820, "########################################"}},
                   840},
        // Type 6: a growing rectangle from the left edge, its last steps
        // reaching far past the screen.
        FramesCase{"GrowFromTheLeft",
                   6,
                   80,
                   8,
                   16,
                   8,
                   {{0, "##..."}, {20, "####."}, {40, "#####"}, {380, "#####"}},
                   400},
        // Type 12: black with the second picture from row 40, then the
        // second picture whole, and no end copy of the first.
        FramesCase{"TwoPictures",
                   12,
                   16,
                   48,
                   16,
                   8,
                   {{0, "kkkkks"}, {-1, "SSSSSS"}},
                   10,
                   {{'s', 8}, {'S', 48}}},
        // Type 13: even rows slide in from the left, odd ones from the right,
        // rows near the middle first.
        FramesCase{"Interleave",
                   13,
                   32,
                   8,
                   2,
                   1,
                   {{0, "................ ................ ................ ................"
                        "................ ................ ................ ................"},
                    {20, "######.......... ..........###### #######......... .........#######"
                         "########........ ........######## #######......... .........#######"},
                    {40, "##############.. ..############## ###############. .###############"
                         "################ ################ ###############. .###############"},
                    {1180, "################ ################ ################ ################"
                           "################ ################ ################ ################"}},
                   1200},
        // Type 14: down through the two pictures by 2 rows every 55 ms, a
        // second's pause on the lower one, then back up by 8.
        FramesCase{
            "ScrollDownAndBack",
            14,
            8,
            8,
            8,
            8,
            {{0, "#"}, {110, "b"}, {220, "c"}, {1000, "c"}, {1275, "c"}, {1330, "#"}, {-1, "#"}},
            1385,
            {{'b', 4}, {'c', 8}}},
        // Types 0 and 15 to 100 show the picture at once.
        FramesCase{"NoneShowsAtOnce", 0, 16, 8, 8, 8, {{-1, "##"}}, 0},
        FramesCase{"UnknownShowsAtOnce", 50, 16, 8, 8, 8, {{-1, "##"}}, 0},
        // The scroll shows source rows y to y + 7 straight from the source.
        FramesCase{"ScrollDown",
                   0,
                   8,
                   8,
                   8,
                   8,
                   {{0, "#"}, {10, "a"}, {20, "b"}, {40, "c"}, {-1, "c"}},
                   50,
                   {{'a', 2}, {'b', 4}, {'c', 8}},
                   2,
                   16},
        FramesCase{"ScrollUp",
                   0,
                   8,
                   8,
                   8,
                   8,
                   {{0, "c"}, {10, "b"}, {20, "#"}, {-1, "#"}},
                   30,
                   {{'b', 4}, {'c', 8}},
                   -4,
                   16}),
    [](const ::testing::TestParamInfo<FramesCase>& i) { return std::string(i.param.name); });

TEST_F(TransitionFramesTest, APressEndsTheSpiralAfterTheTileItCameInAndIsRemoved) {
    Script("INIT.SO4", "act 1\n_end");
    action = [this](Engine& e, int) {
        MakeSurface(e, kScreen, 80, 48);
        MakeSurface(e, kSource, 80, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 80; ++x) {
                SetPixel(e.surfaces[kScreen], x, y, OldPixel(x, y));
                SetPixel(e.surfaces[kSource], x, y, NewPixel(x, y));
            }
        Prepare(e, 80, 48);
        PaintWindow(e, 80, 48, OldPixel);
        // A key queued before the spiral starts does not stop it.
        InputEvent early;
        early.at = Host().TimeGetTime();
        early.kind = InputEvent::Kind::KeyDown;
        early.key = 'A';
        Host().ScheduleInput(early);
        StartRecording(80, 48);
        InputEvent press = early;
        press.at = recorder.start + 12; // during the third tile's 5 ms
        press.key = 'B';
        Host().ScheduleInput(press);
        ScreenEffect(e, e.app.mainWindow, kScreen, kSource, 5);
        recorder.on = false;
        EXPECT_EQ(Elapsed(), 15u); // three tiles, then the end
        // Before the end the window had the first two tiles only.
        const std::vector<std::uint32_t>* before = recorder.At(10);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ((*before)[47 * 80 + 0], OldPixel(0, 47));
        EXPECT_EQ((*before)[0], NewPixel(0, 0));
        for (std::uint32_t v : recorder.pictures.back().pixels)
            EXPECT_EQ(v >> 16, 200u);
        EXPECT_FALSE(Host().RemoveInputMessage(e.app.mainWindow, Msg::KeyDown, 0));
    };
    EXPECT_EQ(Run(), 0);
}

// ---------------------------------------------------------------------------
// The 24-bit mask transitions: frame 1 (the start) is all 200, frames 0 and
// 2 (the new pictures) all 0, so a pixel blended with weight a shows
// a * 200 / 256; the mask frame's blue byte is set per source column.

struct BlendSample {
    int ms; // -1: when the transition has returned
    int x, y;
    int value; // every byte of the window's pixel
};

struct MaskFramesCase {
    const char* name;
    std::int32_t type;
    int w, h;
    int maskFrom; // source columns from here on have mask 255, the others 0
    std::vector<BlendSample> samples;
    std::uint32_t elapsed;
};
void PrintTo(const MaskFramesCase& c, std::ostream* os) {
    *os << c.name;
}

class MaskTransitionFrames : public TransitionFramesTest,
                             public ::testing::WithParamInterface<MaskFramesCase> {};

TEST_P(MaskTransitionFrames, BlendTheseValues) {
    const MaskFramesCase& c = GetParam();
    Script("INIT.SO4", "act 1\n_end");
    action = [this, &c](Engine& e, int) {
        MakeSurface(e, kScreen, c.w, c.h);
        MakeSurface(e, kSource, c.w, 4 * c.h);
        Surface& src = e.surfaces[kSource];
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                SetPixel(e.surfaces[kScreen], x, y, 0xC8C8C8);
                SetPixel(src, x, y, 0);
                SetPixel(src, x, c.h + y, 0xC8C8C8);
                // The rule image of type 109: 16 per column.
                SetPixel(src, x, 2 * c.h + y, c.type == 109 ? 0x10101u * (16u * x & 0xFF) : 0);
                SetPixel(src, x, 3 * c.h + y, x >= c.maskFrom ? 0xFF : 0);
            }
        Prepare(e, c.w, c.h);
        PaintWindow(e, c.w, c.h, [](int, int) { return 0xC8C8C8u; });
        StartRecording(c.w, c.h);
        ScreenEffect(e, e.app.mainWindow, kScreen, kSource, c.type);
        recorder.on = false;
        EXPECT_EQ(Elapsed(), c.elapsed);
        for (const BlendSample& s : c.samples) {
            const std::vector<std::uint32_t>* shown =
                s.ms < 0 ? &recorder.pictures.back().pixels
                         : recorder.At(static_cast<std::uint32_t>(s.ms));
            ASSERT_NE(shown, nullptr);
            const std::uint32_t v = (*shown)[static_cast<std::size_t>(s.y * c.w + s.x)];
            EXPECT_EQ(v, 0x10101u * static_cast<std::uint32_t>(s.value))
                << "(" << s.x << ", " << s.y << ") at " << s.ms << " ms";
        }
    };
    EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, MaskTransitionFrames,
                         ::testing::Values(
                             // Type 101: full target left of the front; over the next 128 pixels
                             // the weight is 4k - 257, so the first 65 already show the target.
                             MaskFramesCase{"SoftWipeRight",
                                            101,
                                            160,
                                            2,
                                            1000,
                                            {{0, 0, 0, 0},
                                             {0, 64, 0, 0},
                                             {0, 65, 0, 2},
                                             {0, 100, 0, 111},
                                             {0, 127, 1, 196},
                                             {0, 128, 0, 200},
                                             {0, 159, 0, 200},
                                             {20, 80, 0, 0},
                                             {20, 116, 0, 111},
                                             {20, 143, 0, 196},
                                             {20, 144, 0, 200},
                                             {780, 159, 1, 0},
                                             {-1, 159, 0, 0}},
                                            800},
                             // Type 102: the region of the rightmost 16 i pixels, weight 255 - 4k
                             // from its left edge.
                             MaskFramesCase{"SoftWipeLeft",
                                            102,
                                            160,
                                            2,
                                            1000,
                                            {{0, 0, 0, 200},
                                             {0, 159, 0, 200},
                                             {20, 143, 0, 200},
                                             {20, 144, 0, 200},
                                             {20, 145, 0, 196},
                                             {20, 159, 0, 152},
                                             {100, 79, 0, 200},
                                             {100, 80, 0, 200},
                                             {100, 143, 0, 2},
                                             {100, 144, 0, 0},
                                             {780, 0, 1, 0},
                                             {-1, 0, 0, 0}},
                                            800},
                             // Type 111: a gradient of rows with weights n, n + 1, ... 254, n =
                             // 256 - 16 i, below the rows already copied; it takes no mask.
                             MaskFramesCase{"SoftWipeDown",
                                            111,
                                            8,
                                            300,
                                            0,
                                            {{0, 0, 0, 200},
                                             {0, 0, 299, 200},
                                             {20, 0, 0, 187},
                                             {20, 3, 14, 198},
                                             {20, 0, 15, 200},
                                             {320, 0, 0, 0},
                                             {320, 0, 100, 78},
                                             {320, 0, 254, 198},
                                             {320, 0, 255, 200},
                                             {400, 0, 63, 0},
                                             {400, 0, 164, 78},
                                             {400, 0, 299, 183},
                                             {900, 7, 299, 0},
                                             {-1, 0, 150, 0}},
                                            920},
                             // Type 106: rows of the target and mask displaced by the wave (row 0
                             // not at step 8, row 32 by 64 to the left; row 0 by 2 to the left at
                             // step 31) with weight FadeTable[255 - 4 s][m].
                             MaskFramesCase{"WaveBlend",
                                            106,
                                            128,
                                            40,
                                            96,
                                            {{0, 0, 0, 200},
                                             {0, 50, 20, 200},
                                             {160, 0, 0, 147},
                                             {160, 95, 0, 147},
                                             {160, 96, 0, 200},
                                             {160, 0, 32, 147},
                                             {160, 31, 32, 147},
                                             {160, 32, 32, 200},
                                             {160, 100, 32, 200},
                                             {620, 93, 0, 3},
                                             {620, 94, 0, 200},
                                             {620, 127, 0, 200},
                                             {-1, 0, 0, 0},
                                             {-1, 96, 0, 200}},
                                            640},
                             // Type 109: weight r - 2i + 255 for the rule value r = 16 x.
                             MaskFramesCase{"Rule",
                                            109,
                                            16,
                                            2,
                                            1000,
                                            {{0, 0, 0, 200},
                                             {0, 15, 0, 200},
                                             {160, 0, 0, 11},
                                             {160, 14, 0, 186},
                                             {160, 15, 0, 200},
                                             {340, 15, 1, 0},
                                             {-1, 15, 0, 0}},
                                            360},
                             // Type 103: every 16th row, one row further each step.
                             MaskFramesCase{"InterlacedRows",
                                            103,
                                            8,
                                            32,
                                            1000,
                                            {{0, 0, 0, 0},
                                             {0, 0, 1, 200},
                                             {0, 0, 16, 0},
                                             {280, 0, 7, 0},
                                             {280, 0, 8, 200},
                                             {280, 0, 23, 0},
                                             {280, 0, 24, 200},
                                             {600, 0, 31, 0}},
                                            640},
                             // Type 104: 16-row blinds opening from the middle of each band.
                             MaskFramesCase{"BlindsFromTheMiddle",
                                            104,
                                            8,
                                            32,
                                            1000,
                                            {{0, 0, 6, 200},
                                             {0, 0, 7, 0},
                                             {0, 0, 8, 0},
                                             {0, 0, 9, 200},
                                             {0, 0, 23, 0},
                                             {0, 0, 24, 0},
                                             {0, 0, 22, 200},
                                             {240, 0, 3, 200},
                                             {240, 0, 4, 0},
                                             {240, 0, 11, 0},
                                             {240, 0, 12, 200},
                                             {560, 0, 0, 0},
                                             {560, 0, 15, 0},
                                             {560, 0, 31, 0}},
                                            640},
                             // Type 108: rows stay in place, the wave shifts each row's level by
                             // (g - 128) / 4, cut toward zero (row 0 at step 31: -2 / 4 is 0).
                             MaskFramesCase{"WaveFade",
                                            108,
                                            8,
                                            40,
                                            6,
                                            {{0, 0, 0, 200},
                                             {160, 0, 0, 147},
                                             {160, 0, 32, 122},
                                             {160, 6, 32, 200},
                                             {620, 0, 0, 3},
                                             {-1, 0, 0, 0},
                                             {-1, 7, 0, 200}},
                                            640}),
                         [](const ::testing::TestParamInfo<MaskFramesCase>& i) {
                             return std::string(i.param.name);
                         });

// A mask of 128 halves the distance to the target with every composite, so
// the final value counts them: three for the wipes, two for types 103, 104
// and 106 to 108 (105: two of frame 0 over the negative), none for 109.
struct CompositeCase {
    std::int32_t type;
    int screenBefore;
    int after;
};

class MaskComposites : public TransitionFramesTest,
                       public ::testing::WithParamInterface<CompositeCase> {};

TEST_P(MaskComposites, EndOnThisValue) {
    const CompositeCase& c = GetParam();
    Script("INIT.SO4", "act 1\n_end");
    action = [this, &c](Engine& e, int) {
        MakeSurface(e, kScreen, 16, 16);
        MakeSurface(e, kSource, 16, 64);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                SetPixel(e.surfaces[kScreen], x, y,
                         0x10101u * static_cast<std::uint32_t>(c.screenBefore));
                SetPixel(e.surfaces[kSource], x, y, 0);
                SetPixel(e.surfaces[kSource], x, 16 + y, 0xC8C8C8);
                SetPixel(e.surfaces[kSource], x, 32 + y, 0);
                SetPixel(e.surfaces[kSource], x, 48 + y, 0x80);
            }
        Prepare(e, 16, 16);
        ScreenEffect(e, e.app.mainWindow, kScreen, kSource, c.type);
        for (int y : {0, 7, 15})
            EXPECT_EQ(GetPixel(e.surfaces[kScreen], 5, y),
                      0x10101u * static_cast<std::uint32_t>(c.after))
                << "row " << y;
        const Framebuffer* fb = Host().WindowPixels(e.app.mainWindow);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(fb->pixels[static_cast<std::size_t>(15 * fb->width + 15)],
                  0x10101u * static_cast<std::uint32_t>(c.after));
    };
    EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, MaskComposites,
                         ::testing::Values(CompositeCase{101, 200, 12}, CompositeCase{102, 200, 12},
                                           CompositeCase{103, 200, 25}, CompositeCase{104, 200, 25},
                                           CompositeCase{105, 55, 50}, CompositeCase{106, 200, 50},
                                           CompositeCase{107, 200, 50}, CompositeCase{108, 200, 50},
                                           CompositeCase{109, 200, 0}, CompositeCase{110, 77, 77},
                                           CompositeCase{111, 200, 0}, CompositeCase{112, 200, 0},
                                           CompositeCase{-5, 200, 0}),
                         [](const ::testing::TestParamInfo<CompositeCase>& i) {
                             return (i.param.type < 0 ? "TypeMinus" : "Type") +
                                    std::to_string(std::abs(i.param.type));
                         });

// A source of fewer than four frames' rows, or a screen of another width:
// frame 0 is copied at once instead of reading outside.
TEST_F(TransitionFramesTest, MaskTransitionsOnSurfacesThatDoNotFitCopyFrameZero) {
    Script("INIT.SO4", "act 1\n_end");
    action = [this](Engine& e, int) {
        for (const auto& [screenWidth, sourceRows] : {std::pair{16, 40}, std::pair{24, 64}}) {
            MakeSurface(e, kScreen, screenWidth, 16);
            MakeSurface(e, kSource, 16, sourceRows);
            for (int y = 0; y < sourceRows; ++y)
                for (int x = 0; x < 16; ++x)
                    SetPixel(e.surfaces[kSource], x, y, NewPixel(x, y));
            Prepare(e, 16, 16);
            const std::uint32_t start = Host().TimeGetTime();
            ScreenEffect(e, e.app.mainWindow, kScreen, kSource, 101);
            EXPECT_EQ(Host().TimeGetTime(), start) << screenWidth;
            EXPECT_EQ(GetPixel(e.surfaces[kScreen], 15, 15), NewPixel(15, 15)) << screenWidth;
        }
    };
    EXPECT_EQ(Run(), 0);
}

// A key during the soft wipe right ends it after the step it came in; the
// end composites follow at once, so pixels the front had not reached keep
// the start picture under them.
TEST_F(TransitionFramesTest, APressEndsTheSoftWipeWithItsEndComposites) {
    Script("INIT.SO4", "act 1\n_end");
    action = [this](Engine& e, int) {
        MakeSurface(e, kScreen, 160, 2);
        MakeSurface(e, kSource, 160, 8);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 160; ++x) {
                SetPixel(e.surfaces[kScreen], x, y, 0xC8C8C8);
                SetPixel(e.surfaces[kSource], x, y, 0);
                SetPixel(e.surfaces[kSource], x, 2 + y, 0xC8C8C8);
                SetPixel(e.surfaces[kSource], x, 4 + y, 0);
                SetPixel(e.surfaces[kSource], x, 6 + y, 0x80);
            }
        Prepare(e, 160, 2);
        StartRecording(160, 2);
        InputEvent press;
        press.at = recorder.start + 30; // during the second step
        press.kind = InputEvent::Kind::ButtonDown;
        press.key = 1;
        Host().ScheduleInput(press);
        ScreenEffect(e, e.app.mainWindow, kScreen, kSource, 101);
        recorder.on = false;
        EXPECT_EQ(Elapsed(), 40u);
        // Left of the front: 200 halved by the step's blend and by three
        // composites; beyond its soft edge: halved three times.
        EXPECT_EQ(GetPixel(e.surfaces[kScreen], 0, 0), 0x0C0C0Cu);
        EXPECT_EQ(GetPixel(e.surfaces[kScreen], 150, 1), 0x191919u);
        EXPECT_EQ(recorder.pictures.back().pixels[150], 0x191919u);
        EXPECT_FALSE(Host().RemoveInputMessage(e.app.mainWindow, Msg::ButtonDown, vk::LButton));
    };
    EXPECT_EQ(Run(), 0);
}

// Surface numbers outside the table, or a source without pixels: nothing is
// drawn or read, the number is logged, and every transition still ends.
TEST_F(TransitionFramesTest, SurfacesOutsideTheTableOrWithoutPixelsAreSkipped) {
    Script("INIT.SO4", "act 1\n_end");
    action = [](Engine& e, int) {
        MakeSurface(e, kScreen, 16, 8);
        Prepare(e, 16, 8);
        for (std::int32_t type : {1, 5, 12, 14, 101, 109, -1}) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x)
                    SetPixel(e.surfaces[kScreen], x, y, OldPixel(x, y));
            ScreenEffect(e, e.app.mainWindow, 999, kScreen, type);
            ScreenEffect(e, e.app.mainWindow, kScreen, -7, type);
            EXPECT_EQ(GetPixel(e.surfaces[kScreen], 15, 7), OldPixel(15, 7)) << type;
            // Type 12 clears the screen before it copies.
            ScreenEffect(e, e.app.mainWindow, kScreen, 8, type); // no pixels
            EXPECT_EQ(GetPixel(e.surfaces[kScreen], 15, 7), type == 12 ? 0 : OldPixel(15, 7))
                << type;
        }
        EXPECT_EQ(ScrollEffect(e, e.app.mainWindow, 999, kScreen, 10, 2, 16), 0);
        EXPECT_EQ(ScrollEffect(e, e.app.mainWindow, kScreen, 8, 10, 2, 16), 0);
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(DebugLines(), ::testing::Contains(::testing::HasSubstr("out of range: 999")));
}

// The extension opcode's operands in their order: type, screen, source for
// a transition; screen, source, delay, step, end for a scroll.
TEST_F(TransitionFramesTest, TheExtensionOpcodeRunsTransitionsWithTheirOperandsInOrder) {
    Script("INIT.SO4", R"(
        act 1
        _effect_prepare
        act 2
        _screen_effect 2, 6, 5
        act 3
        _scroll_effect 6, 5, 7, -2, 16
        act 4
        _end
    )");
    std::map<int, std::uint32_t> times;
    action = [this, &times](Engine& e, int act) {
        times[act] = Host().TimeGetTime();
        if (act == 1) {
            MakeSurface(e, kScreen, 16, 8);
            MakeSurface(e, kSource, 16, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    SetPixel(e.surfaces[kSource], x, y, NewPixel(x, y));
        }
        if (act == 2) {
            EXPECT_EQ(e.effects.screen.width, e.surfaces[0].width);
        }
        if (act == 3) {
            EXPECT_EQ(GetPixel(e.surfaces[kScreen], 15, 7), NewPixel(15, 7));
        }
    };
    EXPECT_EQ(Run(), 0);
    // Type 2: 20 steps of 20 ms; the scroll: 5 frames of 7 ms.
    EXPECT_EQ((times[3] - times[2]) / 5 * 5, 400u);
    EXPECT_EQ(times[4] - times[3], 35u);
}

// Steps are shown through the window zoom: at 200 % each surface pixel
// covers two by two window pixels.
TEST_F(TransitionFramesTest, StepsFollowTheWindowZoom) {
    Script("INIT.SO4", "act 1\n_end");
    action = [this](Engine& e, int) {
        MakeSurface(e, kScreen, 16, 48);
        MakeSurface(e, kSource, 16, 192);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 16; ++x)
                SetPixel(e.surfaces[kSource], x, y, NewPixel(x, y));
        Prepare(e, 16, 48);
        e.zoom.percentX = e.zoom.percentY = 200;
        e.zoom.modeX = e.zoom.modeY = 1;
        e.zoom.factorX = e.zoom.factorY = 2;
        PaintWindow(e, 32, 96, OldPixel);
        StartRecording(32, 96);
        ScreenEffect(e, e.app.mainWindow, kScreen, kSource, 1);
        const std::vector<std::uint32_t>* first = recorder.At(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ((*first)[47 * 32 + 31], NewPixel(15, 23)); // the first band, doubled
        EXPECT_EQ((*first)[48 * 32 + 31], OldPixel(31, 48));
        EXPECT_EQ(recorder.pictures.back().pixels[95 * 32 + 31], NewPixel(15, 47));

        StartRecording(32, 96);
        ScrollEffect(e, e.app.mainWindow, kScreen, kSource, 10, 2, 96);
        const std::vector<std::uint32_t>* second = recorder.At(10); // rows 2 to 49
        ASSERT_NE(second, nullptr);
        EXPECT_EQ((*second)[0], NewPixel(0, 2));
        EXPECT_EQ((*second)[95 * 32 + 30], NewPixel(15, 49));
        EXPECT_EQ(recorder.pictures.back().pixels[0], NewPixel(0, 48));
        recorder.on = false;
        e.zoom = ZoomState{};
    };
    EXPECT_EQ(Run(), 0);
}

} // namespace
} // namespace korva::test
