// Runs the real program on the headless host with a start script that calls
// back into the test once, with every graphics subsystem set up as start-up
// leaves it.
#pragma once

#include "core/engine.h"
#include "graphics/surface.h"
#include "graphics/surface_window.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <functional>

namespace korva::test {

class GraphicsTest : public EngineFixture {
  protected:
    // `body` runs inside the script's first instruction.
    void RunProbe(const std::function<void(Engine&)>& body,
                  const ProgramProfile& profile = KorvaTestProfile()) {
        WriteScript(profile.kind == ProgramKind::Peltan ? "PELTAN.SO4" : "INIT.SO4",
                    ".op 0x3F0\n_end");
        bool ran = false;
        gProbe = [&](Engine& e) {
            ran = true;
            body(e);
        };
        RunProgram(profile);
        EXPECT_TRUE(ran);
    }

    // What the surface-creating commands do: type, size and styles, then the
    // window, then an 8-bit DIB.
    static int MakeSurface(Engine& e, int slot, int type, int zorder, int x, int y, int w, int h,
                           std::uint32_t style = kWsPopup | kWsCaption) {
        Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.type = type;
        s.width = w;
        s.height = h;
        s.style = style;
        s.exStyle = 0;
        return OpenSurfaceWindow(e, e.app.mainWindow, slot, zorder, x, y) &&
               CreateDIB(e, slot, e.palette.dibColorTable, 8);
    }

    const RecordedWindow* WindowOf(WindowId id) {
        for (const RecordedWindow& w : Host().Windows())
            if (w.id == id)
                return &w;
        return nullptr;
    }
};

} // namespace korva::test
