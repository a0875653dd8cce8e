// Surfaces for the fill and copy tests, and their pixels read as values: an
// 8-bit pixel is its index, a 24-bit pixel its bytes B, G, R as 0x00BBGGRR
// (the colour convention of the fill and key values).
#pragma once

#include "graphics/graphics_fixture.h"

#include <cstdint>

namespace korva::test {

class FillCopyTest : public GraphicsTest {
  protected:
    // An 8- or 24-bit surface of w x h; type 1 gets a window at (0, 0).
    static Surface& Make(Engine& e, int slot, int bits, int w, int h, int type = 0) {
        EXPECT_TRUE(MakeSurface(e, slot, type, 0, 0, 0, w, h));
        if (bits == 24) {
            EXPECT_EQ(CreateDIB(e, slot, e.palette.dibColorTable, 24), 1);
        }
        return e.surfaces[static_cast<std::size_t>(slot)];
    }

    static std::uint32_t Px(const Surface& s, int x, int y) {
        const std::uint8_t* p = s.PixelBytes(x, y, s.BytesPerPixel());
        if (!p)
            return 0xDEADBEEF;
        if (s.bitsPerPixel == 8)
            return p[0];
        return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }

    static void SetPx(Surface& s, int x, int y, std::uint32_t v) {
        std::uint8_t* p = s.PixelBytes(x, y, s.BytesPerPixel());
        ASSERT_NE(p, nullptr);
        if (s.bitsPerPixel == 8) {
            p[0] = static_cast<std::uint8_t>(v);
        } else {
            p[0] = static_cast<std::uint8_t>(v >> 16);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v);
        }
    }

    // Every pixel of the whole section (stride x rows) to v.
    static void Paint(Surface& s, std::uint32_t v) {
        for (int y = 0; y < s.rows; ++y)
            for (int x = 0; x < s.stride; ++x)
                SetPx(s, x, y, v);
    }

    // 0x00RRGGBB (base colours, framebuffers) to 0x00BBGGRR (pixel values)
    // and back.
    static std::uint32_t SwapRB(std::uint32_t c) {
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }

    // Whether the window shows the surface's rectangle: each framebuffer
    // pixel is the DIB pixel through its colour table or its bytes.
    bool WindowShows(Engine& e, int slot, int x, int y, int w, int h) {
        const Surface& s = e.surfaces[static_cast<std::size_t>(slot)];
        const Framebuffer* fb = e.host.WindowPixels(s.window);
        if (!fb)
            return false;
        for (int r = y; r < y + h; ++r) {
            for (int c = x; c < x + w; ++c) {
                const std::uint32_t v = Px(s, c, r);
                const std::uint32_t want =
                    s.bitsPerPixel == 8 ? s.dib.colorTable[v] & 0xFFFFFF : SwapRB(v);
                if (fb->pixels[static_cast<std::size_t>(r * fb->width + c)] != want)
                    return false;
            }
        }
        return true;
    }
};

} // namespace korva::test
