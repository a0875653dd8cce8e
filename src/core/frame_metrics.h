// Window frame sizes from one fixed table of classic system metrics, so that
// the geometry scripts see never depends on the real window manager.
#pragma once

#include "core/display_records.h"

#include <cstdint>
#include <span>

namespace korva {

struct Engine;

constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kWsDlgFrame = 0x00400000;
constexpr std::uint32_t kWsSysMenu = 0x00080000;
constexpr std::uint32_t kWsThickFrame = 0x00040000;
constexpr std::uint32_t kWsExDlgModalFrame = 0x00000001;
constexpr std::uint32_t kWsExTopmost = 0x00000008;

struct ClassicMetrics {
    static constexpr int CxFrame = 4, CyFrame = 4;
    static constexpr int CxDlgFrame = 3, CyDlgFrame = 3;
    static constexpr int CxBorder = 1, CyBorder = 1;
    static constexpr int CyCaption = 19;
    static constexpr int CyMenu = 19;
    static constexpr int CyTaskbar = 28;
    static constexpr int CxVScroll = 16, CyHScroll = 16;
    static constexpr int CxIcon = 32, CyIcon = 32, CxCursor = 32, CyCursor = 32;
    static constexpr int CxMinTrack = 112, CyMinTrack = 27;
    static constexpr int CxSmIcon = 16, CySmIcon = 16;
    static constexpr int LogPixels = 96;
};

// The display modes a script can enumerate and set (the desktop's mode at
// start is kDesktopMode). The user's real display is never changed.
std::span<const DisplayMode> EmulatedDisplayModes();

// The system's answers to a display-mode test (ChangeDisplaySettings).
constexpr int kDispChangeSuccessful = 0, kDispChangeRestart = 1, kDispChangeBadMode = -2;

// GetSystemMetrics and GetDeviceCaps of the emulated system; 0 for an index
// the table does not know.
int SystemMetric(const Engine& e, int index);
int DeviceCap(const Engine& e, int index);

// The system colours (GetSysColor) of the classic scheme, 0x00BBGGRR; 0 for
// an index outside the table.
constexpr int kSystemColorCount = 25;
std::uint32_t SystemColor(int index);

// Caches the seven frame metrics in the engine's FrameMetrics.
void InitFrameMetrics(Engine& e);

int GetFrameWidth(std::uint32_t style, std::uint32_t exStyle);
int GetFrameHeight(std::uint32_t style, std::uint32_t exStyle);
int GetTopNonClientHeight(const Engine& e, std::uint32_t style, std::uint32_t exStyle);
// The usable screen, as SM_CXFULLSCREEN and SM_CYFULLSCREEN give it.
int FullScreenWidth(const Engine& e);
int FullScreenHeight(const Engine& e);

} // namespace korva
