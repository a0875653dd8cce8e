// Input for window-procedure and event tests: keys, buttons, moves and posted
// messages on the headless timeline, and shown surface windows to click in.
#pragma once

#include "core/flow_support.h"
#include "graphics/surface.h"
#include "graphics/surface_window.h"

#include <cstdint>

namespace korva::test {

class InputFixture : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        // No run waits for the headless host's own time limit.
        Options().maxMillis = 6000;
    }

    static InputEvent Key(std::uint32_t at, int key, bool down, WindowId w = 0) {
        InputEvent e;
        e.at = at;
        e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = key;
        e.window = w;
        return e;
    }
    static InputEvent Button(std::uint32_t at, int button, bool down, WindowId w = 0) {
        InputEvent e = Key(at, button, down, w);
        e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        return e;
    }
    static InputEvent Move(std::uint32_t at, int x, int y, WindowId w = 0) {
        InputEvent e;
        e.at = at;
        e.kind = InputEvent::Kind::MouseMove;
        e.x = x;
        e.y = y;
        e.window = w;
        return e;
    }
    // A message to the main window.
    static InputEvent Post(std::uint32_t at, Msg id, std::uint32_t wparam = 0,
                           std::int32_t lparam = 0) {
        InputEvent e;
        e.at = at;
        e.kind = InputEvent::Kind::Message;
        e.message = Message{0, id, wparam, lparam};
        return e;
    }
    static std::int32_t Point(int x, int y) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) & 0xFFFF) |
                                         (static_cast<std::uint32_t>(y) << 16));
    }
    // Shows surface `slot` in a popup window whose client corner lies at
    // (x, y) from the main window's; 8 bits, the defaults of a new surface.
    static WindowId ShowSurface(Engine& e, int slot, int zorder, int x, int y, int w, int h) {
        Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.type = 1;
        s.width = w;
        s.height = h;
        s.style = kWsPopup;
        s.exStyle = 0;
        EXPECT_EQ(OpenSurfaceWindow(e, e.app.mainWindow, slot, zorder, x, y), 1);
        EXPECT_EQ(CreateDIB(e, slot, e.palette.dibColorTable, 8), 1);
        return s.window;
    }
};

} // namespace korva::test
