/*
 * Precomputes fade and product results so that Tint and Blend need only a lookup per byte.
 */
#include "graphics/blend_tables.h"

#include "core/engine.h"

namespace korva {

void InitBlendTables(Engine& e) {
    BlendTables& t = e.blend;
    t.fade.assign(kFadeLevels * 256, 0);
    for (int level = 0; level < kFadeLevels; ++level) {
        for (int v = 0; v < 256; ++v) {
            int out;
            // Level 64 turns 200 into 100 and level 192 turns 55 into 155; level 255 is set apart
            // because the shift would leave value 0 at 253.
            if (level < 128)
                out = (v * level) >> 7;
            else if (level < 255)
                out = v + (((255 - v) * (level - 128)) >> 7);
            else
                out = 255;
            t.fade[static_cast<std::size_t>(level * 256 + v)] = static_cast<std::uint8_t>(out);
        }
    }
    t.product.assign(256 * kProductRow, 0);
    for (int a = 0; a < 256; ++a) {
        for (int d = -256; d < 256; ++d) {
            int out;
            // Negating around the shift rounds toward zero: a 128 with d -1 gives 0, not -1.
            if (a == 255)
                out = d;
            else
                out = d >= 0 ? (a * d) >> 8 : -((a * -d) >> 8);
            t.product[static_cast<std::size_t>(a * kProductRow + d + 256)] =
                static_cast<std::uint8_t>(out);
        }
    }
}

} // namespace korva
