/*
 * Implements the sub-commands that type a message in one go, tune the glyph weights, draw plain
 * text with a font of their own and start two waits. Each handler reads all its operands first
 * and, where it checks for a fault, does so before changing anything. The font handle in the
 * engine's text state links the font command, the text output and the shutdown release. Text
 * output measures the string, renders it into a one-bit mask and copies the set pixels into the
 * surface.
 */
#include "commands/mes_lib.h"

#include "commands/library_dispatch.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/text_expansion.h"
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "text/message_text.h"

#include <bit>
#include <vector>

namespace korva {

namespace {

// Weights are stored multiplied by this; the setter's shift by 9 is the same factor.
constexpr std::int32_t kWeightUnit = 512;

// V n, T text: typed at once into the bitmap, not shown.
int CmdMesFlush(Engine& e) {
    const std::int32_t n = EvalInt(e);
    const std::string raw = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    SetMessage(e, n, raw);
    SetTextSpeed(e);
    TextFlush(e, n);
    return 0;
}

// V k, V w: the weight of every 2 x 2 pattern with k cells covered.
int CmdSetAaWeight(Engine& e) {
    const std::int32_t k = EvalInt(e);
    const std::int32_t w = EvalInt(e);
    if (e.operandFault || k < 1 || k > 4)
        return 0;
    // Bit patterns 1 to 15 stand for the covered cells, and pattern 0 is left alone. For k = 2 the
    // loop writes 3, 5, 6, 9, 10 and 12.
    for (unsigned p = 1; p < 16; ++p)
        if (std::popcount(p) == k)
            e.glyphs.weights[p] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) << 9);
    return 0;
}

// R var, V k.
int CmdGetAaWeight(Engine& e) {
    const std::int32_t var = EvalVarRef(e);
    const std::int32_t k = EvalInt(e);
    if (e.operandFault || k < 1 || k > 4)
        return 0;
    // One pattern stands for each cell count, since the setter gives every pattern of a count the
    // same weight.
    static constexpr std::array<std::size_t, 4> kPattern = {1, 3, 7, 15};
    SetVar(e, var, e.glyphs.weights[kPattern[static_cast<std::size_t>(k - 1)]] / kWeightUnit);
    return 0;
}

// V size, V face: 0 the gothic face, 1 the mincho face, others no name.
int CmdSetMesFont(Engine& e) {
    const std::int32_t size = EvalInt(e);
    const std::int32_t face = EvalInt(e);
    if (e.operandFault)
        return 0;
    // The old font must go first, because its handle is overwritten below.
    FreeMesFont(e);
    FontRequest request;
    // Negated in 64 bits, as the lowest 32-bit value has no positive counterpart; size 24 gives
    // height -24.
    request.height = static_cast<int>(-static_cast<std::int64_t>(size));
    request.charSet = 128;
    request.pitchAndFamily = 0x30;
    if (face == 0)
        request.face = Sjis("ＭＳ ゴシック");
    else if (face == 1)
        request.face = Sjis("ＭＳ 明朝");
    e.text.mesFont = e.host.Fonts().CreateFont(request);
    return 0;
}

// The entry of the table nearest to 0x00BBGGRR.
std::uint8_t NearestEntry(const ColorTable& table, std::uint32_t bgr) {
    // The two colour layouts run in opposite directions: red is the low byte here but bits 16 to
    // 23 in the table, so 0x000000FF matches the entry 0x00FF0000 exactly.
    const int r = static_cast<int>(bgr & 0xFF), g = static_cast<int>(bgr >> 8 & 0xFF),
              b = static_cast<int>(bgr >> 16 & 0xFF);
    int best = 0;
    std::int64_t bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = table[static_cast<std::size_t>(i)]; // 0x00RRGGBB
        const int dr = static_cast<int>(c >> 16 & 0xFF) - r,
                  dg = static_cast<int>(c >> 8 & 0xFF) - g, db = static_cast<int>(c & 0xFF) - b;
        const std::int64_t d =
            std::int64_t{dr} * dr + std::int64_t{dg} * dg + std::int64_t{db} * db;
        // The negative start makes entry 0 the first candidate, and the strict comparison leaves
        // ties with the lowest index.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// The text's set pixels in the colour, the background left as it is; only
// what lies inside the surface is drawn.
TextExtent DrawPlainText(Engine& e, Surface& s, int x, int y, std::uint32_t bgr,
                         std::string_view text) {
    GlyphFonts& fonts = e.host.Fonts();
    const TextExtent extent = fonts.MeasureText(e.text.mesFont, text, 0);
    // The extent is returned even when nothing can be drawn, so the caller still reports the
    // text's size.
    if (extent.width <= 0 || extent.height <= 0 || !s.HasDib())
        return extent;
    MonoBitmap mask;
    mask.width = extent.width;
    mask.height = extent.height;
    // Mask rows are padded to whole 32-bit words: a width of 33 takes 8 bytes.
    mask.rowBytes = (extent.width + 31) / 32 * 4;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(mask.rowBytes) *
                                   static_cast<std::size_t>(mask.height));
    mask.bits = bits.data();
    fonts.TextOut(e.text.mesFont, mask, 0, 0, text, 0);
    const int bytes = s.BytesPerPixel();
    const std::uint8_t index = bytes == 1 ? NearestEntry(s.dib.colorTable, bgr) : 0;
    for (int row = 0; row < mask.height; ++row) {
        for (int col = 0; col < mask.width; ++col) {
            const std::uint8_t byte = bits[static_cast<std::size_t>(row * mask.rowBytes + col / 8)];
            // The leftmost pixel is the highest bit, so column 10 is tested with 0x20 in byte 1.
            if (!(byte & (0x80 >> (col % 8))))
                continue;
            // The sums are 64-bit so that a script position near the integer limit cannot wrap
            // back into the surface.
            const std::int64_t px = std::int64_t{x} + col, py = std::int64_t{y} + row;
            if (px < 0 || py < 0 || px >= s.width || py >= s.height)
                continue;
            std::uint8_t* p = s.PixelBytes(static_cast<int>(px), static_cast<int>(py), bytes);
            if (!p)
                continue;
            if (bytes == 1) {
                p[0] = index;
            } else {
                p[0] = static_cast<std::uint8_t>(bgr >> 16); // B, G, R
                p[1] = static_cast<std::uint8_t>(bgr >> 8);
                p[2] = static_cast<std::uint8_t>(bgr);
            }
        }
    }
    return extent;
}

// V n, V x, V y, V colour, R w, R h, T text.
template <bool Show> int CmdMesTextOut(Engine& e) {
    const std::int32_t n = EvalInt(e);
    const std::int32_t x = EvalInt(e);
    const std::int32_t y = EvalInt(e);
    const std::int32_t color = EvalInt(e);
    const std::int32_t vw = EvalVarRef(e);
    const std::int32_t vh = EvalVarRef(e);
    const std::string raw = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    Surface* s = SurfaceAt(e, n);
    if (!s)
        return 0;
    const std::string text = ExpandText(e, raw, kExpandPlain);
    const TextExtent extent = DrawPlainText(e, *s, x, y, static_cast<std::uint32_t>(color), text);
    if (Show && s->Shown())
        RedrawRect(e, n, x, y, extent.width, extent.height);
    // The script gets the full measured size, even where the surface's edge cut the text. When
    // there is no surface, both variables keep their values.
    SetVar(e, vw, extent.width);
    SetVar(e, vh, extent.height);
    return 0;
}

// The wait itself is left to the pushed mode; the handler only returns 1, where the drawing
// commands return 0.
template <int Mode> int CmdWaitMode(Engine& e) {
    PushVmState(e, Mode);
    return 1;
}

} // namespace

// Clearing the handle makes a repeated call harmless, so the font command and the shutdown can
// both use it.
void FreeMesFont(Engine& e) {
    if (e.text.mesFont)
        e.host.Fonts().DeleteFont(e.text.mesFont);
    e.text.mesFont = 0;
}

// The position in the list is the sub-command number that scripts use, so a new entry belongs at
// the end.
void FillMesLib(Engine& e) {
    constexpr Handler subs[] = {
        &CmdMesFlush,
        &CmdSetAaWeight,
        &CmdGetAaWeight,
        &CmdSetMesFont,
        &CmdMesTextOut<true>,
        &CmdMesTextOut<false>,
        &CmdWaitMode<kModeAnyKey>,
        &CmdWaitMode<kModeVideoOrClick>,
    };
    for (int i = 0; i < static_cast<int>(std::size(subs)); ++i)
        SetLibSubCommand(e, CommandLib::MesLib, i, subs[i]);
}

} // namespace korva
