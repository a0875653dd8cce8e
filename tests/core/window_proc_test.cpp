// The window procedures: the close and maximise boxes as menu commands, a
// close from outside, activation, the polled mouse buttons of the main and
// surface windows, the native drag of surface windows and key routing.
#include "core/input_support.h"
#include "core/vm_state.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace korva::test {
namespace {

using ::testing::ElementsAre;

class WindowProcTest : public InputFixture {
  protected:
    const RecordedWindow& WindowRecord(WindowId id) {
        const auto& all = Host().Windows();
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const RecordedWindow& w) { return w.id == id; });
        EXPECT_NE(it, all.end());
        return *it;
    }
};

// The close box, the maximise box and a caption double-click reach the
// script as menu commands; with menu_event off they do nothing, and the
// program goes on until the script ends it.
TEST_F(WindowProcTest, WindowBoxesAreMenuCommands) {
    const std::int32_t caption = Point(50, -30); // inside the caption band
    const std::int32_t menuBar = Point(50, -10);
    struct Case {
        const char* name;
        bool hooked;
        InputEvent message;
        std::vector<int> marks; // 1 = the handler ran with the id in R10
        std::int32_t id;
    } cases[] = {
        {"close box", true, Post(500, Msg::SysCommand, 0xF060), {1, 2}, 0xFFFE},
        {"maximise box", true, Post(500, Msg::SysCommand, 0xF030), {1, 2}, 0xFFFD},
        {"caption double-click", true, Post(500, Msg::NcDoubleClick, 0, caption), {1, 2}, 0xFFFD},
        {"double-click on the menu bar", true, Post(500, Msg::NcDoubleClick, 0, menuBar), {2}, 0},
        {"close box without menu_event", false, Post(500, Msg::SysCommand, 0xF060), {2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script("INIT.SO4", std::string(c.hooked ? "_menu_event_label handler\n" : "") + R"(
            _wait_click 0
            mark 2
            _end
        handler:
            _get_menu_id R10
            act 1
            mark 1
            _return_event)");
        std::int32_t id = 0;
        action = [&](Engine& e, int) { id = GetVar(e, 10); };
        Options().input = {c.message, Key(2000, vk::Return, true), Key(2050, vk::Return, false)};
        Run();
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(id, c.id);
        EXPECT_FALSE(Host().TimedOut());
    }
}

// The client size sets the zoom, so the window stays on the zoom grid; a
// size below the base size leaves the zoom as it was.
TEST_F(WindowProcTest, ClientSizeSetsTheZoom) {
    struct Case {
        int width, height;
        int percentX, percentY;
    } cases[] = {{1600, 1200, 200, 200}, {1200, 600, 150, 100}, {400, 300, 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Fresh();
        Script("INIT.SO4", "_wait 1000\nact 1\n_end");
        int x = 0, y = 0, clientWidth = 0;
        action = [&](Engine& e, int) {
            x = e.zoom.percentX;
            y = e.zoom.percentY;
            clientWidth = e.surfaces[0].zoomWidth;
        };
        Options().input = {Post(500, Msg::Size, 0, Point(c.width, c.height))};
        Run();
        EXPECT_EQ(x, c.percentX);
        EXPECT_EQ(y, c.percentY);
        EXPECT_EQ(clientWidth, 800 * c.percentX / 100);
    }
}

// A close message from outside ends the program at once, without any script.
TEST_F(WindowProcTest, CloseFromOutsideEndsWithoutTheScript) {
    Script("INIT.SO4", R"(
        _menu_event_label handler
        _wait_click 0
        mark 2
        _end
    handler:
        mark 1
        _return_event)");
    Options().input = {Post(500, Msg::Close), Key(2000, vk::Return, true)};
    std::uint32_t ended = 0;
    Run();
    ended = Host().TimeGetTime();
    EXPECT_THAT(marks, ElementsAre());
    EXPECT_LT(ended, 2000u);
    EXPECT_TRUE(Host().Windows().front().destroyed);
    EXPECT_THAT(BoxTexts(), ElementsAre());
}

// Regaining the focus waits until the mouse buttons are up, then restacks
// the surface windows by z-order (the largest on top, the main window, z 0,
// beneath them).
TEST_F(WindowProcTest, ActivationWaitsForTheButtonsThenRestacks) {
    Script("INIT.SO4", R"(
        act 1
    loop:
        _wait 10
        act 2
        _goto loop)");
    WindowId low = 0, high = 0, main = 0;
    std::vector<std::uint32_t> ran;
    std::vector<WindowId> after; // the stacking once the button is up
    action = [&](Engine& e, int act) {
        if (act == 2) {
            ran.push_back(e.host.TimeGetTime());
            if (ran.back() >= 1500 && after.empty())
                after = Host().StackingOrder();
            return;
        }
        main = e.app.mainWindow;
        high = ShowSurface(e, 1, 5, 0, 0, 32, 32);
        low = ShowSurface(e, 2, 1, 40, 0, 32, 32);
        EXPECT_THAT(Host().StackingOrder(), ElementsAre(high, low, main));
        // Something else came on top meanwhile.
        e.host.SetWindowOrder({main, high, low});
        EXPECT_THAT(Host().StackingOrder(), ElementsAre(main, high, low));
    };
    Options().input = {Button(1000, vk::RButton, true), Post(1010, Msg::ActivateApp, 0),
                       Post(1020, Msg::ActivateApp, 1), Button(1500, vk::RButton, false)};
    Run();
    EXPECT_THAT(after, ElementsAre(high, low, main));
    // Nothing ran between the activation and the release.
    EXPECT_TRUE(
        std::none_of(ran.begin(), ran.end(), [](std::uint32_t t) { return t > 1030 && t < 1500; }));
    EXPECT_TRUE(std::any_of(ran.begin(), ran.end(), [](std::uint32_t t) { return t >= 1500; }));
    EXPECT_EQ(E().app.activeFlag, 1);
}

// Primary and secondary are logical: with swapped buttons the physical right
// button is the primary. A primary release always ends a click wait, a
// secondary one only when its wait key is set; a press that began outside
// the game's area is not a click.
TEST_F(WindowProcTest, ClickWaitsFollowTheLogicalButtons) {
    struct Case {
        const char* name;
        bool swapped;
        int secondaryWaitKey;
        std::vector<InputEvent> input;
        int result; // WaitResult; Enter = the buttons did not end the wait
    } cases[] = {
        {"left is primary", false, 0, {Button(500, 1, true), Button(550, 1, false)}, 1},
        {"right is secondary", false, 0, {Button(500, 2, true), Button(550, 2, false)}, vk::Return},
        {"secondary enabled", false, 1, {Button(500, 2, true), Button(550, 2, false)}, 2},
        {"swapped: right is primary", true, 0, {Button(500, 2, true), Button(550, 2, false)}, 1},
        {"swapped: left is secondary",
         true,
         0,
         {Button(500, 1, true), Button(550, 1, false)},
         vk::Return},
        {"swapped: secondary enabled", true, 1, {Button(500, 1, true), Button(550, 1, false)}, 2},
        {"middle without its wait key",
         false,
         0,
         {Button(500, 4, true), Button(550, 4, false)},
         vk::Return},
        {"pressed outside, released inside",
         false,
         0,
         {Move(400, 5, -5), Button(500, 1, true), Move(520, 10, 10), Button(550, 1, false)},
         vk::Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Options().buttonsSwapped = c.swapped;
        Script("INIT.SO4", "act 1\n_wait_click 0\nmark 2\n_end");
        action = [&](Engine& e, int) {
            e.waitKeyTable[2] = static_cast<std::uint8_t>(c.secondaryWaitKey);
        };
        std::vector<InputEvent> in = c.input;
        in.push_back(Key(2000, vk::Return, true));
        in.push_back(Key(2050, vk::Return, false));
        Options().input = in;
        Run();
        EXPECT_THAT(marks, ElementsAre(2));
        EXPECT_EQ(E().waitResult, c.result);
    }
}

// Clicks in a surface window reach the script in its own surface; a window
// whose drag flag is set moves with a press on its drag band (the press then
// does not reach the script) or, with margin -1, with a press anywhere, where
// a release after a move beyond the tolerance is not a click.
TEST_F(WindowProcTest, SurfaceWindowsTakeClicksAndDrag) {
    struct Case {
        const char* name;
        int dragFlag;
        int margin; // all four drag margins
        int pressX;
        int moveBy; // pixels right while the button is down
        int result; // 1 = the click ended the wait, Enter = it did not
    } cases[] = {
        {"click on a whole-window handle", 1, -1, 10, 0, 1},
        {"small move is still a click", 1, -1, 10, 3, 1},
        {"drag of a whole-window handle", 1, -1, 10, 20, vk::Return},
        {"drag by the band", 1, 4, 1, 20, vk::Return},
        {"click inside the band", 1, 4, 30, 0, 1},
        {"no drag flag", 0, -1, 10, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script("INIT.SO4", "act 1\n_wait_click 0\nmark 2\n_end");
        WindowId w = 0;
        int startX = 0;
        action = [&](Engine& e, int) {
            w = ShowSurface(e, 1, 1, 100, 50, 64, 48);
            Surface& s = e.surfaces[1];
            s.dragFlag = c.dragFlag;
            s.dragMarginLeft = s.dragMarginTop = s.dragMarginRight = s.dragMarginBottom = c.margin;
            startX = s.windowX;
            auto& host = static_cast<HeadlessHost&>(e.host);
            host.ScheduleInput(Move(500, c.pressX, 20, w));
            host.ScheduleInput(Button(510, vk::LButton, true, w));
            host.ScheduleInput(Move(530, c.pressX + c.moveBy, 20, w));
            host.ScheduleInput(Button(560, vk::LButton, false, w));
            host.ScheduleInput(Key(2000, vk::Return, true));
            host.ScheduleInput(Key(2050, vk::Return, false));
        };
        Run();
        EXPECT_THAT(marks, ElementsAre(2));
        EXPECT_EQ(E().waitResult, c.result);
        const int moved = c.dragFlag == 1 ? c.moveBy : 0;
        EXPECT_EQ(WindowRecord(w).desc.x, startX + moved);
        EXPECT_EQ(E().surfaces[1].windowX, startX + moved);
    }
}

// Keys in a click wait: numeric-pad keys stand in for the arrows, and a
// debug key that does not end the wait opens its window with Shift held.
TEST_F(WindowProcTest, ClickWaitKeys) {
    struct Case {
        const char* name;
        int enabled;           // the key set in WaitKeyTable, 0 none
        std::vector<int> keys; // pressed in order, then released
        int result;
        int debugWindow; // the key OpenDebugWindow got, 0 none
    } cases[] = {
        {"numpad 4 with Left", 0x25, {0x64}, 0x64, 0},
        {"numpad 4 alone", 0, {0x64}, vk::Return, 0},
        {"numpad 0 with Esc", 0x1B, {0x60}, 0x60, 0},
        {"Shift+D", 0, {vk::Shift, 'D'}, vk::Return, 'D'},
        {"D enabled", 'D', {vk::Shift, 'D'}, 'D', 0},
        {"D without Shift", 0, {'D'}, vk::Return, 0},
        {"Tab never ends it", 0x09, {0x09}, vk::Return, 0},
    };
    static int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        opened = 0;
        Script("INIT.SO4", "act 1\n_wait_click 0\nmark 2\n_end");
        action = [&](Engine& e, int) {
            if (c.enabled)
                e.waitKeyTable[static_cast<std::size_t>(c.enabled)] = 1;
            e.hooks.OpenDebugWindow = [](Engine&, int key) { opened = key; };
        };
        std::vector<InputEvent> in;
        std::uint32_t at = 500;
        for (int k : c.keys)
            in.push_back(Key(at += 10, k, true));
        for (int k : c.keys)
            in.push_back(Key(at += 10, k, false));
        in.push_back(Key(2000, vk::Return, true));
        in.push_back(Key(2050, vk::Return, false));
        Options().input = in;
        Run();
        EXPECT_THAT(marks, ElementsAre(2));
        EXPECT_EQ(E().waitResult, c.result);
        EXPECT_EQ(opened, c.debugWindow);
    }
}

} // namespace
} // namespace korva::test
