// The gradation primitives: tinted and shadowed copies, blends by a fixed
// alpha, by a mask or by the source itself, per-channel minimum, the
// compare copy and the stretched copy. Surfaces are given by number;
// colour keys, tint levels and alphas are words 0x00BBGGRR (bits 16-23 for
// the blue byte, 0-7 for red). All but CmpCopy and StretchCopyRect work on
// 24-bit surfaces only. A refresh of 1 shows the written rectangle in a
// shown surface's window at once.
//
// Arguments outside the primitives' limits are refused or clipped: a w or h
// below 1 or a channel outside 0 to 2 draws nothing, and only the pixels
// that lie inside every surface's section are processed.
#pragma once

#include <cstdint>

namespace korva {

struct Engine;

void GradTintCopy(Engine& e, std::uint32_t levels, int src, int sx, int sy, int w, int h, int dst,
                  int dx, int dy, int refresh);
void GradShadowCopy(Engine& e, std::uint32_t levels, std::int32_t shadowKey, int src, int sx,
                    int sy, int w, int h, int dst, int dx, int dy, int refresh);
void GradShadowKeyCopy(Engine& e, std::uint32_t levels, std::int32_t shadowKey,
                       std::int32_t transKey, int src, int sx, int sy, int w, int h, int dst,
                       int dx, int dy, int refresh);
void GradShadowCompose(Engine& e, std::uint32_t levels, std::int32_t shadowKey,
                       std::int32_t transKey, int back, int bx, int by, int sprite, int px, int py,
                       int w, int h, int out, int ox, int oy, int refresh);
void GradBlend(Engine& e, std::uint32_t alpha, int a, int ax, int ay, int b, int bx, int by, int w,
               int h, int out, int ox, int oy, int refresh);
void CmpCopy(Engine& e, int src, int sx, int sy, int cmp, int cx, int cy, int w, int h, int dst,
             int dx, int dy, int refresh);
void GradMaskBlend(Engine& e, int a, int ax, int ay, int b, int bx, int by, int mask, int mx,
                   int my, int w, int h, int out, int ox, int oy, int refresh);
void GradMaskBlendChannel(Engine& e, int channel, int a, int ax, int ay, int b, int bx, int by,
                          int mask, int mx, int my, int w, int h, int out, int ox, int oy,
                          int refresh);
void GradChannelMin(Engine& e, int chA, int a, int ax, int ay, int chB, int b, int bx, int by,
                    int w, int h, int chOut, int out, int ox, int oy, int refresh);
void GradChannelMinInPlace(Engine& e, int chA, int a, int ax, int ay, int w, int h, int chB, int b,
                           int bx, int by, int refresh);
void GradSelfBlend(Engine& e, int a, int ax, int ay, int b, int bx, int by, int w, int h, int out,
                   int ox, int oy, int refresh);
void GradSelfBlendInPlace(Engine& e, int a, int ax, int ay, int w, int h, int d, int dx, int dy,
                          int refresh);
// Nearest-pixel stretch of (sx, sy, sw, sh) onto (dx, dy, dw, dh) across
// any two depths: 8-bit pixels through the source's colour table, colours
// into 8 bits as the nearest entry of the destination's table.
void StretchCopyRect(Engine& e, int src, int sx, int sy, int sw, int sh, int dst, int dx, int dy,
                     int dw, int dh, int refresh);

} // namespace korva
