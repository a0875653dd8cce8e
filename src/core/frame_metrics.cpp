#include "core/frame_metrics.h"

#include "core/engine.h"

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
    return e.host.ScreenWidth();
}

int FullScreenHeight(const Engine& e) {
    return e.host.ScreenHeight() - ClassicMetrics::CyCaption - ClassicMetrics::CyTaskbar;
}

} // namespace korva
