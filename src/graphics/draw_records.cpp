/*
 * Runs drawing records by handing the operands of each code to the matching sprite, fill, copy,
 * swap or gradation call. RunDrawList cuts a list into records, and RunDrawOpcode checks a
 * record's length and dispatches it. DrawOpcodeLength and the operand indexes in RunDrawOpcode
 * describe the same layouts, so a change to one needs the same change in the other. Fills and
 * copies run inside WithoutDissolve, which puts the pending timed records back afterwards.
 */
#include "graphics/draw_records.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "graphics/copy.h"
#include "graphics/fill.h"
#include "graphics/gradation.h"
#include "graphics/sprites.h"

#include <utility>

namespace korva {

namespace {

constexpr int kPaletteIndex = 0;
constexpr int kRgb = 1;

// Three operands c1, c2, c3 as the word c1 << 16 | c2 << 8 | c3.
std::uint32_t Triple(const std::int32_t* d) {
    // The operands 16, 8, 4 give 0x100804. Nothing is masked, so each operand has to be 0 to 255
    // to stay within its own byte.
    return static_cast<std::uint32_t>(d[0]) << 16 | static_cast<std::uint32_t>(d[1]) << 8 |
           static_cast<std::uint32_t>(d[2]);
}

// A fill or copy of a record draws what it draws at once; the timed fill
// and copy records stay those of the script's own commands.
template <class Call> int WithoutDissolve(Engine& e, Call call) {
    // Both records are saved by value because the wrapper does not know which one the call will
    // write. The call's result passes through unchanged, even when the set-up it reports has just
    // been undone.
    const DissolveState fill = e.fillCopy.fill, copy = e.fillCopy.copy;
    const int result = call();
    e.fillCopy.fill = fill;
    e.fillCopy.copy = copy;
    return result;
}

// The ten operands are effect, key, source, its x and y, width, height, destination, and its x and
// y. Key mode and refresh come from the code, not from the record.
int Copy(Engine& e, const std::int32_t* d, int keyMode, int refresh) {
    return WithoutDissolve(e, [&] {
        return CopyRect(e, d[0], d[1], keyMode, d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9],
                        refresh);
    });
}

// The seven operands are effect, colour, surface, x, y, width and height; with the code they make
// the 8 words of codes -6, -7, -10 and -11.
int Fill(Engine& e, const std::int32_t* d, int colorMode, int refresh) {
    return WithoutDissolve(e, [&] {
        return ClsRect(e, d[0], d[1], colorMode, d[2], d[3], d[4], d[5], d[6], refresh);
    });
}

// The surface's own size, depth and pitch are compared as well as the DIB's, because a swap
// exchanges only the DIB and those fields must stay true for the one that arrives.
bool SameLayout(const Surface& a, const Surface& b) {
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           a.pitch == b.pitch && a.dib.width == b.dib.width && a.dib.height == b.dib.height &&
           a.dib.bits == b.dib.bits && a.dib.pitch == b.dib.pitch &&
           a.dib.pixels.size() == b.dib.pixels.size();
}

} // namespace

// Lengths include the code word. They also guard the operand reads: code -13 has 10 words, so d[0]
// to d[8] may be read.
int DrawOpcodeLength(std::int32_t code) {
    if (code >= 0)
        return kSpriteRecordWords;
    switch (code) {
    case -4:
    case -5:
    case -8:
    case -9:
        return 11;
    case -6:
    case -7:
    case -10:
    case -11:
        return 8;
    case -12:
        return 3;
    default:
        break;
    }
    if (code < -46 || code > -13)
        return 0;
    // Setting bit 0 of a negative number moves an even code up to its odd partner: -14 becomes -13
    // and -46 becomes -45. Where a primitive takes either one level word or three, the second form
    // is two words longer, as with -13 and -15.
    switch (code | 1) { // from -13 on, each odd code and the even one after it
    case -13:
        return 10;
    case -15:
        return 12;
    case -17:
        return 11;
    case -19:
        return 13;
    case -21:
        return 12;
    case -23:
        return 14;
    case -25:
        return 15;
    case -27:
        return 17;
    case -29:
        return 12;
    case -31:
        return 13;
    case -33:
        return 15;
    case -35:
        return 15;
    case -37:
        return 16;
    case -39:
        return 15;
    case -41:
        return 11;
    case -43:
        return 12;
    case -45:
        return 9;
    default:
        return 0;
    }
}

void SwapSurfacePixels(Engine& e, int a, int b) {
    Surface* sa = SurfaceAt(e, a);
    Surface* sb = SurfaceAt(e, b);
    if (!sa || !sb || sa == sb)
        return;
    if (!SameLayout(*sa, *sb)) {
        ReportOnce(e, kLogPixelRange,
                   "surface swap refused: surfaces " + std::to_string(a) + " and " +
                       std::to_string(b) + " differ in size, depth or pitch");
        return;
    }
    // The DIB handles move with the pixels, so a timed dissolve that noted one at set-up can tell
    // that its surface now holds another section. No window is refreshed here.
    std::swap(sa->dib, sb->dib);
}

int RunDrawOpcode(Engine& e, std::span<const std::int32_t> record) {
    const std::int32_t code = record[0];
    // The record needs at least its code word. One shorter than its code demands, or a code
    // without a length, draws nothing and gives 0.
    if (record.size() < static_cast<std::size_t>(DrawOpcodeLength(code)) ||
        DrawOpcodeLength(code) == 0)
        return 0;
    const std::int32_t* d = record.data() + 1;
    if (code >= 0) {
        PutSprite(e, code, d[0], d[1], d[2], d[3]);
        return 0;
    }
    // In two's complement -13 & 1 is 1 and -14 & 1 is 0. Codes -4 to -11 do not follow this rule
    // and pass their refresh as a constant below.
    const int refresh = code & 1; // odd codes from -13 on refresh
    switch (code) {
    case -4:
        return Copy(e, d, kPaletteIndex, 1);
    case -5:
        return Copy(e, d, kRgb, 1);
    case -6:
        return Fill(e, d, kPaletteIndex, 1);
    case -7:
        return Fill(e, d, kRgb, 1);
    case -8:
        return Copy(e, d, kPaletteIndex, 0);
    case -9:
        return Copy(e, d, kRgb, 0);
    case -10:
        return Fill(e, d, kPaletteIndex, 0);
    case -11:
        return Fill(e, d, kRgb, 0);
    case -12:
        SwapSurfacePixels(e, d[0], d[1]);
        return 0;
    default:
        break;
    }
    // The single level word of the shorter forms; their longer partners build theirs with Triple
    // from d[0] to d[2], which shifts the remaining operands by two.
    const auto levels1 = static_cast<std::uint32_t>(d[0]);
    switch (code | 1) {
    case -13:
        GradTintCopy(e, levels1, d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], refresh);
        break;
    case -15:
        GradTintCopy(e, Triple(d), d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], refresh);
        break;
    case -17:
        GradShadowCopy(e, levels1, d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], refresh);
        break;
    case -19:
        GradShadowCopy(e, Triple(d), d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                       refresh);
        break;
    case -21:
        GradShadowKeyCopy(e, levels1, d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10],
                          refresh);
        break;
    case -23:
        GradShadowKeyCopy(e, Triple(d), d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                          d[12], refresh);
        break;
    case -25:
        GradShadowCompose(e, levels1, d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10],
                          d[11], d[12], d[13], refresh);
        break;
    case -27:
        GradShadowCompose(e, Triple(d), d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                          d[12], d[13], d[14], d[15], refresh);
        break;
    case -29:
        CmpCopy(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], refresh);
        break;
    case -31:
        GradBlend(e, levels1, d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                  refresh);
        break;
    case -33:
        GradBlend(e, Triple(d), d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12],
                  d[13], refresh);
        break;
    case -35:
        GradMaskBlend(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                      d[12], d[13], refresh);
        break;
    case -37:
        GradMaskBlendChannel(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10],
                             d[11], d[12], d[13], d[14], refresh);
        break;
    case -39:
        GradChannelMin(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                       d[12], d[13], refresh);
        break;
    case -41:
        GradChannelMinInPlace(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9],
                              refresh);
        break;
    case -43:
        GradSelfBlend(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10],
                      refresh);
        break;
    case -45:
        GradSelfBlendInPlace(e, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], refresh);
        break;
    default:
        break;
    }
    return 0;
}

int RunDrawList(Engine& e, std::span<const std::int32_t> list) {
    int result = 0;
    std::size_t at = 0;
    // The end mark counts only where a record starts; an operand of -1 inside a record does not
    // stop the list.
    while (at < list.size() && list[at] != kRecordEnd) {
        std::int32_t code = list[at];
        // In a draw list only -4 to -42 are drawing records; every other
        // value is a sprite record.
        const bool drawing = code <= -4 && code >= -42;
        // Each code from -4 to -42 has a length above 0, so the walk moves on with every record.
        // Codes -43 to -46 are stepped over here as five-word sprite records.
        const std::size_t length =
            drawing ? static_cast<std::size_t>(DrawOpcodeLength(code)) : kSpriteRecordWords;
        // The remaining words are compared by subtraction, which cannot wrap since `at` is below
        // the size. With 4 words left, a sprite record stops the list, and the result of the
        // record before it is returned.
        if (list.size() - at < length) {
            ReportOnce(e, kLogPixelRange, "draw list: a record runs past its data");
            break;
        }
        if (drawing || code >= 0) {
            // Each record replaces the result, so a 1 from a fill is lost when a sprite follows
            // it.
            result = RunDrawOpcode(e, list.subspan(at, length));
        } else {
            result = 0; // a negative sprite number names no sprite
        }
        at += length;
    }
    return result;
}

} // namespace korva
