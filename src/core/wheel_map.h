// Mouse-wheel rotation turned into window messages that scripts choose: two
// tables of eight entries (rotation up, rotation down), posted in index order
// on each notch while the map is enabled.
#pragma once

#include "platform/host.h"

#include <cstdint>

namespace korva {

struct Engine;

void WheelMapInit(Engine& e);
void WheelMapTerm(Engine& e);
void WheelMapEnable(Engine& e);
void WheelMapDisable(Engine& e);
void WheelMapOff(Engine& e);
int IsWheelMapReady(const Engine& e);
int IsWheelMapEnabled(const Engine& e);
// An index outside 0 to 7 is ignored with a log line. Returns the index.
int SetWheelUpEntry(Engine& e, int index, std::uint32_t message, std::uint32_t wparam,
                    std::uint32_t lparam);
int SetWheelDownEntry(Engine& e, int index, std::uint32_t message, std::uint32_t wparam,
                      std::uint32_t lparam);
void ClearWheelUpMap(Engine& e);
void ClearWheelDownMap(Engine& e);

// WM_MOUSEWHEEL of either window class: `rotation` is the signed high word
// of its wParam. Returns 0.
int OnMouseWheel(Engine& e, WindowId window, std::int32_t rotation);
// The registered wheel message: the whole wParam is the signed rotation.
int OnWheelRollMsg(Engine& e, WindowId window, std::uint32_t wparam);
void OnMouseWheelHook(Engine& e, WindowId window, std::int32_t rotation);

// A message a script names by its system number (WM_KEYDOWN, WM_COMMAND...)
// as the engine's own message; false for a number the engine has no message
// for.
bool MessageFromSystemNumber(std::uint32_t number, std::uint32_t wparam, std::uint32_t lparam,
                             Message& out);

} // namespace korva
