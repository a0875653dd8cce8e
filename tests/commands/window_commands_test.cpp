// The surface, window and display commands, the window scale and the
// emulated display mode: outer sizes for each zoom and style, the size snap,
// every surface field through the commands, full screen and back, the wheel
// map, and bad surface numbers and sizes.
#include "core/display_mode.h"
#include "core/engine.h"
#include "core/frame_metrics.h"
#include "core/input_support.h"
#include "core/vm_state.h"
#include "core/window_proc.h"
#include "graphics/surface.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

class WindowCommandsTest : public InputFixture {
  protected:
    // Runs the script; `look` sees the engine at each "act" line.
    // The game is 640 x 480.
    void RunWith(const std::string& source, std::function<void(Engine&, int)> look) {
        WriteConfig(DefaultConfigLines());
        Script("INIT.SO4", source);
        action = std::move(look);
        Run();
    }
    const RecordedWindow& Record(WindowId id) {
        const auto& all = Host().Windows();
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const RecordedWindow& w) { return w.id == id; });
        EXPECT_NE(it, all.end());
        return *it;
    }
};

// The main window (640 x 480, caption, system menu and a menu bar: side
// frames 3, top 3 + 19 + 19, bottom 3) and a surface window of each frame
// style, at each zoom: the outer size is the zoomed client plus the frames.
TEST_F(WindowCommandsTest, OuterSizeFollowsZoomAndStyle) {
    struct Case {
        int zoom;
        std::uint32_t style; // of surface 1 (WS_POPUP is added)
        int mainW, mainH;    // outer size of the main window
        int subW, subH;      // outer size of the 100 x 80 surface window
    } cases[] = {
        {100, 0, 646, 524, 100, 80},
        {150, 0, 966, 764, 150, 120},
        {200, 0x00040000, 1286, 1004, 208, 168}, // thick frame: 4 each side
        {100, 0x00C00000, 646, 524, 106, 105},   // caption: dialog frame 3, caption 19
        {125, 0x00800000, 806, 644, 127, 121},   // border: 1, and a caption
        {100, 0x00C80000, 646, 524, 106, 124},   // caption + system menu: menu counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        Fresh();
        RunWith("_create_window 1, 1, 10, 20, 100, 80, " + std::to_string(c.style) +
                    ", 0\n_set_window_par " + std::to_string(c.zoom) +
                    "\n_get_window_par R10, R11\n"
                    "_get_surface_par R12, 1, 6\n_get_surface_par R13, 1, 7\n"
                    "_get_surface_par R14, 1, 0\nact 1\n_end",
                [&](Engine& e, int) {
                    const Surface& s0 = e.surfaces[0];
                    EXPECT_EQ(s0.windowWidth, c.mainW);
                    EXPECT_EQ(s0.windowHeight, c.mainH);
                    const RecordedWindow& main = Record(e.app.mainWindow);
                    EXPECT_EQ(main.desc.width, c.mainW);
                    EXPECT_EQ(main.desc.clientWidth, 640 * c.zoom / 100);
                    EXPECT_EQ(GetVar(e, 10), c.zoom);
                    EXPECT_EQ(GetVar(e, 11), c.zoom);
                    EXPECT_EQ(GetVar(e, 12), c.subW);
                    EXPECT_EQ(GetVar(e, 13), c.subH);
                    EXPECT_EQ(GetVar(e, 14), c.subW - 100 * c.zoom / 100 + 100);
                });
    }
}

// The player's resizing keeps the zoom on whole percentages and never below
// the base size (640 wide: 1000 becomes 998, 960 stays); the zoom then
// follows the client size, and the window settles on it.
TEST_F(WindowCommandsTest, ResizingSnapsToTheZoomGrid) {
    struct Case {
        int clientW, clientH;
        int snappedW, snappedH;
        int zoomX, zoomY;
        int finalW;
    } cases[] = {
        {1000, 480, 998, 480, 155, 100, 992},
        {960, 720, 960, 720, 150, 150, 960},
        {300, 200, 640, 480, 100, 100, 640},
    };
    for (const Case& c : cases) {
        Fresh();
        // Outer sizes: side frames 3 + 3, top 41 and bottom 3.
        Options().input = {Post(200, Msg::SizeRequest, 0, Point(c.clientW + 6, c.clientH + 44))};
        RunWith("_wait 500\nact 1\n_end", [&](Engine& e, int) {
            int w = c.clientW + 6, h = c.clientH + 44;
            SnapMainWindowSize(e, w, h);
            EXPECT_EQ(w, c.snappedW + 6) << c.clientW;
            EXPECT_EQ(h, c.snappedH + 44) << c.clientW;
            EXPECT_EQ(e.zoom.percentX, c.zoomX) << c.clientW;
            EXPECT_EQ(e.zoom.percentY, c.zoomY) << c.clientW;
            EXPECT_EQ(e.surfaces[0].windowWidth, c.finalW + 6) << c.clientW;
        });
    }
}

// Every field index reads back what was written, 38 keeps its low 16 bits,
// the engine's own handles are not writable, and other indexes change
// nothing.
TEST_F(WindowCommandsTest, SurfaceFieldsReadBackThroughTheCommands) {
    std::string source = "_create_window 3, 0, 0, 0, 16, 8, 0, 0\n";
    for (int k = 0; k < kSurfaceFieldCount; ++k)
        source += "_set_surface_par 3, " + std::to_string(k) + ", " + std::to_string(1000 + k) +
                  "\n_get_surface_par R" + std::to_string(100 + k) + ", 3, " + std::to_string(k) +
                  "\n";
    source += "_set_surface_par 3, 38, 65537\n_get_surface_par R150, 3, 38\n"
              "_let R151, 77\n_let R152, 77\n"
              "_get_surface_par R151, 3, 42\n_get_surface_par R152, 3, -1\n"
              "_set_surface_par 3, 42, 5\nact 1\n_end";
    RunWith(source, [&](Engine& e, int) {
        for (int k = 0; k < kSurfaceFieldCount; ++k) {
            std::int32_t got = GetVar(e, 100 + k);
            if (k == 35 || k == 36 || k == 37)
                EXPECT_NE(got, 1000 + k) << k; // the window and the section stay the engine's
            else
                EXPECT_EQ(got, 1000 + k) << k;
        }
        EXPECT_EQ(GetVar(e, 150), 1);
        EXPECT_EQ(GetVar(e, 151), 77);
        EXPECT_EQ(GetVar(e, 152), 77);
        EXPECT_TRUE(e.surfaces[3].HasDib());
    });
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// A surface window created at (x, y) reads back there; _move_window puts it
// elsewhere, relative to the main window or in screen coordinates.
TEST_F(WindowCommandsTest, WindowPositionsReadBackAndMove) {
    RunWith(R"(
        _create_window2 2, 1, 5, 30, 40, 64, 32, 0x00C00000, 0
        _get_window_pos 0, 2, R10, R11, R12, R13
        _move_window 0, 2, 100, 50
        _get_window_pos 0, 2, R14, R15, R16, R17
        _client_to_screen R18, R19, 0, 0
        _move_window 1, 2, 300, 200
        _get_window_pos 1, 2, R20, R21, R22, R23
        _screen_to_client R24, R25, 300, 200
        _get_surface_par R26, 2, 32
        act 1
        _end)",
            [&](Engine& e, int) {
                EXPECT_EQ(GetVar(e, 10), 30);
                EXPECT_EQ(GetVar(e, 11), 40);
                EXPECT_EQ(GetVar(e, 12), 64);
                EXPECT_EQ(GetVar(e, 13), 32);
                EXPECT_EQ(GetVar(e, 14), 100);
                EXPECT_EQ(GetVar(e, 15), 50);
                EXPECT_EQ(GetVar(e, 20), 300);
                EXPECT_EQ(GetVar(e, 21), 200);
                EXPECT_EQ(GetVar(e, 24), 300 - GetVar(e, 18));
                EXPECT_EQ(GetVar(e, 25), 200 - GetVar(e, 19));
                EXPECT_EQ(GetVar(e, 26), 5);
            });
}

// Surface numbers outside the table are skipped with one log line; sizes of
// 0, below 0 or beyond the limit take the creation box and end the program
// after Cancel; a window made anew replaces the old one at 8 bits.
TEST_F(WindowCommandsTest, BadSurfaceNumbersAndSizes) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> boxes;
        std::vector<int> marks;
    } cases[] = {
        {"numbers outside the table",
         "_create_window 261, 1, 0, 0, 10, 10, 0, 0\n_free_window -1\n"
         "_set_surface_par 999, 2, 5\n_surface_exists R1, 300\nmark 1\n_end",
         {},
         {1}},
        {"zero width",
         "_create_window 4, 0, 0, 0, 0, 10, 0, 0\nmark 1\n_end",
         {"画面が確保できません(CreateDIB) (INIT.SO4)",
          "初期化に失敗しました(create_window) (INIT.SO4)"},
         {}},
        {"negative height",
         "_create_window 4, 1, 0, 0, 10, -5, 0, 0\nmark 1\n_end",
         {"画面が確保できません(CreateDIB) (INIT.SO4)",
          "初期化に失敗しました(create_window) (INIT.SO4)"},
         {}},
        {"beyond the limit",
         "_create_window 4, 0, 0, 0, 100000, 100000, 0, 0\nmark 1\n_end",
         {"画面が確保できません(CreateDIB) (INIT.SO4)",
          "初期化に失敗しました(create_window) (INIT.SO4)"},
         {}},
        {"a depth the system has no section for",
         "_create_window 4, 0, 0, 0, 8, 8, 0, 0\n_recreate_surface 4, 16\nmark 1\n_end",
         {"画面が確保できません(CreateDIB) (INIT.SO4)",
          "初期化に失敗しました(create_window) (INIT.SO4)"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script("INIT.SO4", c.source);
        Run();
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(marks, c.marks);
    }
    Fresh();
    Script("INIT.SO4", "_create_window 261, 1, 0, 0, 10, 10, 0, 0\n_end");
    Run();
    auto lines = DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "surface number out of range: 261"), 1);
}

// Freeing surface 0 ends the program through the normal shutdown; no
// instruction after it runs.
TEST_F(WindowCommandsTest, FreeingSurfaceZeroEndsTheProgramInOrder) {
    Script("INIT.SO4", "mark 1\n_free_window 0\nmark 2\n_end");
    EXPECT_EQ(Run(), 0);
    EXPECT_THAT(marks, ElementsAre(1));
    EXPECT_EQ(E().app.teardownDone, 1);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// Full screen: the emulated screen takes the mode, the main window covers it
// with its client area (the menu bar kept on screen with keep 0), the host
// shows it over the whole real screen; the way back restores the window
// exactly.
TEST_F(WindowCommandsTest, FullScreenAndBackRestoresTheWindow) {
    struct Seen {
        int fullScreen, x, y, w, h, desktopW, desktopH, cxScreen;
    };
    std::vector<Seen> seen;
    RunWith(R"(
        act 1
        _change_display 800, 600, 16, 0, 0
        act 1
        _restore_display_setting
        act 1
        _change_display 640, 480, 8, 0, 2
        act 1
        _restore_display_setting
        act 1
        _end)",
            [&](Engine& e, int) {
                const Surface& s0 = e.surfaces[0];
                std::int32_t w = 0, h = 0;
                seen.push_back({e.app.fullScreen, s0.windowX, s0.windowY, s0.windowWidth,
                                s0.windowHeight, e.display.current.width, e.display.current.height,
                                SystemMetric(e, 0)});
                (void)w;
                (void)h;
            });
    ASSERT_EQ(seen.size(), 5u);
    const Seen& before = seen[0];
    EXPECT_EQ(before.fullScreen, 0);
    EXPECT_EQ(before.desktopW, 1024);
    // 800 x 600, menu kept: client corner at (0, 19).
    EXPECT_EQ(seen[1].fullScreen, 1);
    EXPECT_EQ(seen[1].x, -3);
    EXPECT_EQ(seen[1].y, -41 + 19);
    EXPECT_EQ(seen[1].w, 806);
    EXPECT_EQ(seen[1].h, 644);
    EXPECT_EQ(seen[1].desktopW, 800);
    EXPECT_EQ(seen[1].cxScreen, 800);
    // Menu above the screen: client corner at (0, 0).
    EXPECT_EQ(seen[3].y, -41);
    EXPECT_EQ(seen[3].w, 646);
    for (int i : {2, 4}) {
        EXPECT_EQ(seen[i].fullScreen, 0);
        EXPECT_EQ(seen[i].x, before.x);
        EXPECT_EQ(seen[i].y, before.y);
        EXPECT_EQ(seen[i].w, before.w);
        EXPECT_EQ(seen[i].h, before.h);
        EXPECT_EQ(seen[i].desktopW, 1024);
    }
    EXPECT_THAT(Host().FullScreenChanges(), ElementsAre(true, false, true, false));
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// The topmost flag reaches the host: a surface window made with the extended
// style's topmost bit is kept on top, one without is not; the main window is
// kept on top in full screen and let go on the way back, unless its own
// extended style asks for it.
TEST_F(WindowCommandsTest, TopmostReachesTheHost) {
    std::vector<std::vector<bool>> seen;
    RunWith(R"(
        _create_window 1, 1, 10, 10, 32, 32, 0, 8
        _create_window 2, 1, 50, 10, 32, 32, 0, 0
        act 1
        _change_display 640, 480, 8, 0, 2
        act 1
        _restore_display_setting
        act 1
        _set_surface_par 0, 33, 8
        _change_display 800, 600, 8, 0, 0
        _restore_display_setting
        act 1
        _end)",
            [&](Engine& e, int) {
                seen.push_back({Record(e.surfaces[0].window).topmost,
                                Record(e.surfaces[1].window).topmost,
                                Record(e.surfaces[2].window).topmost});
            });
    EXPECT_THAT(seen, ElementsAre(ElementsAre(false, true, false), ElementsAre(true, true, false),
                                  ElementsAre(false, true, false), ElementsAre(true, true, false)));
}

// A mode larger than the game: the main screen's base size is the mode's
// while its pixels keep the game's size. The paint shows the pixels at the
// client's corner and leaves the rest of the client area, with no report of
// a rectangle outside the surface; the way back shows the game's size again.
TEST_F(WindowCommandsTest, LargerModeShowsThePixelsItHas) {
    struct Seen {
        int baseWidth, pixelsWidth, clientWidth, clientHeight;
        std::uint32_t corner, farCorner, painted;
    };
    std::vector<Seen> seen;
    RunWith(R"(
        _cls 0, 255, 0, 0, 0, 640, 480
        _change_display 800, 600, 8, 0, 0
        act 1
        _restore_display_setting
        act 1
        _end)",
            [&](Engine& e, int) {
                const Surface& s0 = e.surfaces[0];
                const Framebuffer* fb = Host().MainWindowPixels();
                ASSERT_NE(fb, nullptr);
                seen.push_back({s0.width, s0.dib.width, fb->width, fb->height, fb->pixels.front(),
                                fb->pixels.back(), s0.dib.colorTable[255] & 0xFFFFFFu});
            });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].baseWidth, 800);
    EXPECT_EQ(seen[0].pixelsWidth, 640);
    EXPECT_EQ(seen[0].clientWidth, 800);
    EXPECT_EQ(seen[0].clientHeight, 600);
    EXPECT_NE(seen[0].painted, 0u);
    EXPECT_EQ(seen[0].corner, seen[0].painted);
    EXPECT_EQ(seen[0].farCorner, 0u); // beyond the pixels
    EXPECT_EQ(seen[1].baseWidth, 640);
    EXPECT_EQ(seen[1].clientWidth, 640);
    EXPECT_EQ(seen[1].farCorner, seen[1].painted);
    EXPECT_THAT(Host().DebugLines(),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("outside its surface"))));
}

// A mode the emulated display does not have is refused with its box and the
// script goes on; the enumeration ends with a failure past the last mode.
TEST_F(WindowCommandsTest, DisplayModesAreTheEmulatedOnes) {
    RunWith(R"(
        _change_display 1280, 1024, 32, 0, 0
        _display_changed R10, 0
        _let R11, 55
        _display_changed R11, 1
        _test_display_mode R12, 640, 480, 8
        _test_display_mode R13, 123, 45, 8
        _enum_display_mode R14, R15, R16, R17, 0
        _enum_display_mode R18, R19, R20, R21, 999
        _get_desktop_size R22, R23
        _get_device_caps R24, 12
        act 1
        _end)",
            [&](Engine& e, int) {
                EXPECT_EQ(GetVar(e, 10), 0);
                EXPECT_EQ(GetVar(e, 11), 55);
                EXPECT_EQ(GetVar(e, 12), 0);
                EXPECT_EQ(GetVar(e, 13), kDispChangeBadMode);
                EXPECT_EQ(GetVar(e, 14), 0);
                EXPECT_EQ(GetVar(e, 15), 640);
                EXPECT_EQ(GetVar(e, 16), 480);
                EXPECT_EQ(GetVar(e, 17), 8);
                EXPECT_EQ(GetVar(e, 18), 1);
                EXPECT_EQ(GetVar(e, 19), 0);
                EXPECT_EQ(GetVar(e, 21), 0);
                EXPECT_EQ(GetVar(e, 22), 1024);
                EXPECT_EQ(GetVar(e, 23), 768);
                EXPECT_EQ(GetVar(e, 24), 16);
            });
    EXPECT_THAT(BoxTexts(),
                ElementsAre("ChangeDisplaySettings error !!: 1280 x 1024 : 32 bit : status -2) "
                            "(INIT.SO4)"));
}

// Losing the focus in full screen restores the desktop's mode and the zoom;
// a script error while in full screen still restores it at the end.
TEST_F(WindowCommandsTest, DeactivationAndFaultsRestoreTheDisplay) {
    Options().input = {Post(600, Msg::ActivateApp, 0), Post(700, Msg::ActivateApp, 1)};
    std::vector<int> flags;
    RunWith("_change_display 640, 480, 8, 0, 0\n_set_window_par 200\nact 1\n_wait 1000\nact 1\n"
            "_end",
            [&](Engine& e, int) {
                flags.push_back(e.app.fullScreen);
                flags.push_back(e.zoom.percentX);
            });
    EXPECT_THAT(flags, ElementsAre(1, 200, 0, 100));
    EXPECT_EQ(E().display.current, kDesktopMode);

    Fresh();
    Script("INIT.SO4", "_change_display 800, 600, 8, 0, 0\n.op 0x026\n_return\n_end");
    Run();
    EXPECT_EQ(Host().FullScreenChanges().back(), false);
    EXPECT_EQ(E().app.fullScreen, 0);
}

// A zoom below 100 asks Retry/Cancel, and Cancel ends the program; a zoom
// above the limit is capped.
TEST_F(WindowCommandsTest, ZoomRefusedAndCapped) {
    Script("INIT.SO4", "_set_window_par 100000\nact 1\n_set_window_par2 150, 50\nmark 1\n_end");
    int zoom = 0;
    action = [&](Engine& e, int) { zoom = e.zoom.percentX; };
    Run();
    EXPECT_EQ(zoom, 1600);
    EXPECT_THAT(marks, ElementsAre());
    EXPECT_THAT(BoxTexts(), ElementsAre("SetWindowParに失敗しました (INIT.SO4)"));
}

// With the wheel map on, one notch posts each set entry once, in index
// order, to the window under the wheel; off, nothing is posted.
TEST_F(WindowCommandsTest, WheelRollsPostTheMappedMessages) {
    std::vector<Message> posted;
    auto drain = [&](Engine& e) {
        // A marker posted last: everything before it came from the wheel.
        e.host.PostMessage(Message{e.app.mainWindow, Msg::User, 999, 0});
        Message m;
        int code = 0;
        while (Host().GetMessage(m, code) && !(m.id == Msg::User && m.wparam == 999))
            posted.push_back(m);
    };
    RunWith(R"(
        _wheel_is_ready R30
        _wheel_enable
        _wheel_is_enabled R33
        _wheel_init
        _wheel_is_ready R31
        _wheel_set_up 2, 0x100, 0x41, 0
        _wheel_set_up 0, 0x111, 20, 0
        _wheel_set_up 9, 0x111, 99, 0
        _wheel_set_down 7, 0x111, 27, 0
        _wheel_set_down 3, 0x9999, 1, 2
        _wheel_enable
        _wheel_is_enabled R32
        act 1
        _wheel_disable
        act 2
        _end)",
            [&](Engine& e, int act) {
                if (act == 1) {
                    DispatchMessage(e, Message{e.app.mainWindow, Msg::Wheel, 120, 0});
                    drain(e);
                    EXPECT_EQ(posted.size(), 2u);
                    DispatchMessage(e, Message{e.app.mainWindow, Msg::Wheel,
                                               static_cast<std::uint32_t>(-240), 0});
                    drain(e);
                } else {
                    DispatchMessage(e, Message{e.app.mainWindow, Msg::Wheel, 120, 0});
                    drain(e);
                }
                EXPECT_EQ(GetVar(e, 30), 0);
                EXPECT_EQ(GetVar(e, 31), 1);
                EXPECT_EQ(GetVar(e, 32), 1);
                EXPECT_EQ(GetVar(e, 33), 0); // not ready yet
            });
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].id, Msg::Command);
    EXPECT_EQ(posted[0].wparam, 20u);
    EXPECT_EQ(posted[1].id, Msg::KeyDown);
    EXPECT_EQ(posted[1].wparam, 0x41u);
    EXPECT_EQ(posted[2].id, Msg::Command);
    EXPECT_EQ(posted[2].wparam, 27u);
    auto lines = DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "wheel map entry out of range: 9"), 1);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "wheel map message the engine does not know: 39321"),
        1);
}

// The smaller commands: windows found by class and title, the metrics of
// the emulated system, bitmaps swapped with their sizes kept, drag settings,
// hiding and activating a surface's window, and a surface moved off-screen.
TEST_F(WindowCommandsTest, FindWindowMetricsSwapAndDragSettings) {
    std::vector<std::int32_t> seen;
    WindowId sub = 0;
    bool subShown = true;
    RunWith(R"(
        _create_window 1, 1, 10, 10, 32, 16, 0, 0
        _create_window 2, 0, 0, 0, 64, 8, 0, 0
        _recreate_surface 2, 24
        _find_window R10, "korva", ""
        _find_window R11, "VORDA_SubWin", "KORVA"
        _find_window R12, "VORDA_SubWin", "other title"
        _get_system_metrics R13, 4
        _get_system_metrics R14, 32
        _get_system_metrics R15, 999
        _get_surface_bits R16, 2
        _swap_surface_bitmap 1, 2
        _get_surface_par R17, 1, 2
        _get_surface_par R18, 2, 2
        _set_drag_margins 1, 1, 2, 3, 4
        _get_surface_par R19, 1, 30
        _set_drag_margins_all 5, 6, 7, 8
        _get_surface_par R20, 7, 28
        _set_drag_tolerance 9, 10
        _set_window_drag 1, 0
        _get_surface_par R21, 1, 27
        _show_window 1, 0
        _set_active_window 1
        act 1
        _surface_window 1, 0
        _get_surface_par R22, 1, 10
        _surface_exists R23, 1
        act 2
        _end)",
            [&](Engine& e, int act) {
                if (act == 1) {
                    sub = e.surfaces[1].window;
                    subShown = Record(sub).shown;
                    EXPECT_EQ(Host().ActiveWindow(), sub);
                    EXPECT_EQ(e.app.dragToleranceX, 9);
                    EXPECT_EQ(e.app.dragToleranceY, 10);
                    return;
                }
                for (int r = 10; r <= 23; ++r)
                    seen.push_back(GetVar(e, r));
                seen[0] = seen[0] == static_cast<std::int32_t>(e.app.mainWindow);
                seen[1] = seen[1] == static_cast<std::int32_t>(sub);
            });
    EXPECT_THAT(seen, ElementsAre(1, 1, 0, 19, 4, 0, 24, 32, 64, 3, 5, 0, 0, 1));
    EXPECT_FALSE(subShown);
}

// A menu item drawn from a surface's bitmap shows its pixels in the bar.
TEST_F(WindowCommandsTest, BitmapMenuItemShowsTheSurface) {
    RunWith(R"(
        _create_window 3, 0, 0, 0, 4, 2, 0, 0
        _insert_bitmap_menu 6, 0, 0, 700, 3
        _menu_insert_popup 0, 1, 0, 6, "絵"
        _menu_draw
        _insert_bitmap_menu 6, 0, 0, 701, 999
        act 1
        _end)",
            [&](Engine&, int) {});
    const auto& bar = Host().MenuBar();
    ASSERT_EQ(bar.size(), 2u);
    ASSERT_EQ(bar[1].children.size(), 1u);
    EXPECT_EQ(bar[1].children[0].id, 700u);
    EXPECT_EQ(bar[1].children[0].bitmap.width, 4);
    EXPECT_EQ(bar[1].children[0].bitmap.height, 2);
    EXPECT_NE(bar[1].children[0].flags & kMfBitmap, 0u);
}

} // namespace
} // namespace korva::test
