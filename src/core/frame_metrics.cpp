#include "core/frame_metrics.h"

#include "core/engine.h"

#include <iterator>

namespace korva {

int GetFrameWidth(std::uint32_t style, std::uint32_t exStyle) {
    if (style & kWsThickFrame)
        return ClassicMetrics::CxFrame;
    if ((style & kWsDlgFrame) || (exStyle & kWsExDlgModalFrame))
        return ClassicMetrics::CxDlgFrame;
    if (style & kWsBorder)
        return ClassicMetrics::CxBorder;
    return 0;
}

int GetFrameHeight(std::uint32_t style, std::uint32_t exStyle) {
    if (style & kWsThickFrame)
        return ClassicMetrics::CyFrame;
    if ((style & kWsDlgFrame) || (exStyle & kWsExDlgModalFrame))
        return ClassicMetrics::CyDlgFrame;
    if (style & kWsBorder)
        return ClassicMetrics::CyBorder;
    return 0;
}

int GetTopNonClientHeight(const Engine& e, std::uint32_t style, std::uint32_t exStyle) {
    int h = GetFrameHeight(style, exStyle);
    if (style & (kWsBorder | kWsDlgFrame))
        h += ClassicMetrics::CyCaption;
    if (style & kWsSysMenu)
        h += e.menuHeight;
    return h;
}

int FullScreenWidth(const Engine& e) {
    return e.display.current.width;
}

int FullScreenHeight(const Engine& e) {
    return e.display.current.height - ClassicMetrics::CyCaption - ClassicMetrics::CyTaskbar;
}

namespace {

constexpr DisplayMode kModes[] = {
    {640, 480, 8},  {640, 480, 16},  {640, 480, 24},  {640, 480, 32},
    {800, 600, 8},  {800, 600, 16},  {800, 600, 24},  {800, 600, 32},
    {1024, 768, 8}, {1024, 768, 16}, {1024, 768, 24}, {1024, 768, 32},
};

// The colours of the classic scheme by COLOR_ index, 0x00BBGGRR.
constexpr std::uint32_t kSysColors[] = {
    0xC0C0C0, // 0 scroll bar
    0x808000, // 1 background (desktop)
    0x800000, // 2 active caption
    0x808080, // 3 inactive caption
    0xC0C0C0, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xC0C0C0, // 10 active border
    0xC0C0C0, // 11 inactive border
    0x808080, // 12 application workspace
    0x800000, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xC0C0C0, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xC0C0C0, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x000000, // 21 3D dark shadow
    0xDFDFDF, // 22 3D light
    0x000000, // 23 info text
    0xE1FFFF, // 24 info background
};

} // namespace

std::span<const DisplayMode> EmulatedDisplayModes() {
    return kModes;
}

int SystemMetric(const Engine& e, int index) {
    using M = ClassicMetrics;
    switch (index) {
    case 0: // SM_CXSCREEN
        return e.display.current.width;
    case 1: // SM_CYSCREEN
        return e.display.current.height;
    case 2: // SM_CXVSCROLL
        return M::CxVScroll;
    case 3: // SM_CYHSCROLL
        return M::CyHScroll;
    case 4: // SM_CYCAPTION
        return M::CyCaption;
    case 5: // SM_CXBORDER
        return M::CxBorder;
    case 6: // SM_CYBORDER
        return M::CyBorder;
    case 7: // SM_CXDLGFRAME
        return M::CxDlgFrame;
    case 8: // SM_CYDLGFRAME
        return M::CyDlgFrame;
    case 11: // SM_CXICON
        return M::CxIcon;
    case 12: // SM_CYICON
        return M::CyIcon;
    case 13: // SM_CXCURSOR
        return M::CxCursor;
    case 14: // SM_CYCURSOR
        return M::CyCursor;
    case 15: // SM_CYMENU
        return M::CyMenu;
    case 16: // SM_CXFULLSCREEN
        return FullScreenWidth(e);
    case 17: // SM_CYFULLSCREEN
        return FullScreenHeight(e);
    case 19: // SM_MOUSEPRESENT
        return 1;
    case 23: // SM_SWAPBUTTON
        return e.app.buttonsSwapped;
    case 32: // SM_CXFRAME
        return M::CxFrame;
    case 33: // SM_CYFRAME
        return M::CyFrame;
    case 34: // SM_CXMINTRACK
        return M::CxMinTrack;
    case 35: // SM_CYMINTRACK
        return M::CyMinTrack;
    case 43: // SM_CMOUSEBUTTONS
        return 3;
    case 49: // SM_CXSMICON
        return M::CxSmIcon;
    case 50: // SM_CYSMICON
        return M::CySmIcon;
    case 61: // SM_CXMAXIMIZED
        return e.display.current.width + 2 * M::CxFrame;
    case 62: // SM_CYMAXIMIZED
        return e.display.current.height - M::CyTaskbar + 2 * M::CyFrame;
    case 75: // SM_MOUSEWHEELPRESENT
        return 1;
    default:
        return 0;
    }
}

int DeviceCap(const Engine& e, int index) {
    const DisplayMode& m = e.display.current;
    switch (index) {
    case 2: // TECHNOLOGY: a raster display
        return 1;
    case 4: // HORZSIZE in millimetres
        return m.width * 254 / (ClassicMetrics::LogPixels * 10);
    case 6: // VERTSIZE
        return m.height * 254 / (ClassicMetrics::LogPixels * 10);
    case 8: // HORZRES
        return m.width;
    case 10: // VERTRES
        return m.height;
    case 12: // BITSPIXEL
        return m.bits;
    case 14: // PLANES
        return 1;
    case 24: // NUMCOLORS
        return m.bits <= 8 ? 20 : -1;
    case 38: // RASTERCAPS: bitblt, bitmaps, DIBs, stretching, a palette at 8 bits
        return 0x0001 | 0x0008 | 0x0080 | 0x0200 | 0x0800 | (m.bits <= 8 ? 0x0100 : 0);
    case 88: // LOGPIXELSX
    case 90: // LOGPIXELSY
        return ClassicMetrics::LogPixels;
    case 104: // SIZEPALETTE
        return m.bits <= 8 ? 256 : 0;
    case 106: // NUMRESERVED
        return m.bits <= 8 ? 20 : 0;
    case 108: // COLORRES
        return m.bits <= 8 ? 18 : 24;
    case 116: // VREFRESH
        return 60;
    case 117: // DESKTOPVERTRES
        return m.height;
    case 118: // DESKTOPHORZRES
        return m.width;
    default:
        return 0;
    }
}

std::uint32_t SystemColor(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kSysColors)))
        return 0;
    return kSysColors[index];
}

void InitFrameMetrics(Engine& e) {
    using M = ClassicMetrics;
    FrameMetrics& f = e.frameMetrics;
    f.cxFrame = M::CxFrame;
    f.cxDlgFrame = M::CxDlgFrame;
    f.cxBorder = M::CxBorder;
    f.cyFrame = M::CyFrame;
    f.cyDlgFrame = M::CyDlgFrame;
    f.cyBorder = M::CyBorder;
    f.cyCaption = M::CyCaption;
}

} // namespace korva
