// The text engine inside a running program, with the synthetic face (every
// character a frame around its 16 x 16 or 8 x 16 cell at the default size):
// surface 0 is the main window's 640 x 480 8-bit screen.
#pragma once

#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "graphics/graphics_fixture.h"
#include "text/glyphs.h"
#include "text/text_records.h"

#include <algorithm>

namespace korva::test {

class TextTest : public GraphicsTest {
  protected:
    static std::uint8_t Pixel8(Engine& e, int slot, int x, int y) {
        const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        return s.dib.pixels[static_cast<std::size_t>(y * s.pitch + x)];
    }
    static void Fill8(Engine& e, int slot, std::uint8_t index) {
        auto& px = e.surfaces[static_cast<std::size_t>(slot)].dib.pixels;
        std::fill(px.begin(), px.end(), index);
    }
    // A 24-bit off-screen surface.
    static void Make24(Engine& e, int slot, int w, int h) {
        Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        s.type = 0;
        s.width = w;
        s.height = h;
        ASSERT_EQ(CreateDIB(e, slot, e.palette.dibColorTable, 24), 1);
    }
    static std::uint32_t Pixel24(Engine& e, int slot, int x, int y) {
        const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        const std::uint8_t* p = &s.dib.pixels[static_cast<std::size_t>(y * s.pitch + 3 * x)];
        return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16); // B, G, R
    }
    // Plain style, no spacing: cells are exactly the glyphs.
    static void PlainText(Engine& e) {
        SetVar(e, kVarTextStyle, 0);
        SetVar(e, kVarCharSpacing, 0);
        SetVar(e, kVarLineSpacing, 0);
    }
};

} // namespace korva::test
