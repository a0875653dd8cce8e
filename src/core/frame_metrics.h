// Window frame sizes from one fixed table of classic system metrics, so that
// the geometry scripts see never depends on the real window manager.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kWsDlgFrame = 0x00400000;
constexpr std::uint32_t kWsSysMenu = 0x00080000;
constexpr std::uint32_t kWsThickFrame = 0x00040000;
constexpr std::uint32_t kWsExDlgModalFrame = 0x00000001;

struct ClassicMetrics {
    static constexpr int CxFrame = 4, CyFrame = 4;
    static constexpr int CxDlgFrame = 3, CyDlgFrame = 3;
    static constexpr int CxBorder = 1, CyBorder = 1;
    static constexpr int CyCaption = 19;
    static constexpr int CyMenu = 19;
    static constexpr int CyTaskbar = 28;
};

int GetFrameWidth(std::uint32_t style, std::uint32_t exStyle);
int GetFrameHeight(std::uint32_t style, std::uint32_t exStyle);
int GetTopNonClientHeight(const Engine& e, std::uint32_t style, std::uint32_t exStyle);
// The usable screen, as SM_CXFULLSCREEN and SM_CYFULLSCREEN give it.
int FullScreenWidth(const Engine& e);
int FullScreenHeight(const Engine& e);

} // namespace korva
