#include "commands/draw_commands.h"

#include "commands/command_conventions.h"
#include "commands/image_commands.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "graphics/copy.h"
#include "graphics/copy_patterns.h"
#include "graphics/fill.h"

#include <array>

namespace korva {

namespace {

// Colour and key modes: a palette index or a 0x00BBGGRR value.
constexpr int kPaletteIndex = 0;
constexpr int kRgb = 1;

// _cls, _cls2, _cls3, _cls4: V effect, V colour, V n, V x, V y, V w, V h.
template <int ColorMode, int Refresh> int CmdCls(Engine& e) {
    e.scriptIP += 4;
    const int effect = EvalInt(e);
    const int color = EvalInt(e);
    const int n = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    const int w = EvalInt(e);
    const int h = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (ClsRect(e, effect, color, ColorMode, n, x, y, w, h, Refresh) != 1)
        return 0;
    PushVmState(e, kModeTimedFill);
    return 1;
}

// _copy, _copy2, _copy3, _copy4: V effect, V key, V src, V sx, V sy, V w,
// V h, V dst, V dx, V dy.
template <int KeyMode, int Refresh> int CmdCopy(Engine& e) {
    e.scriptIP += 4;
    const int effect = EvalInt(e);
    const int key = EvalInt(e);
    const int src = EvalInt(e);
    const int sx = EvalInt(e);
    const int sy = EvalInt(e);
    const int w = EvalInt(e);
    const int h = EvalInt(e);
    const int dst = EvalInt(e);
    const int dx = EvalInt(e);
    const int dy = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (CopyRect(e, effect, key, KeyMode, src, sx, sy, w, h, dst, dx, dy, Refresh) != 1)
        return 0;
    PushVmState(e, kModeTimedCopy);
    return 1;
}

// _set_copy_pat_tiles: 16 values, the 64 bytes of copy pattern 2.
int CmdSetCopyPatTiles(Engine& e) {
    e.scriptIP += 4;
    std::array<std::int32_t, 16> words{};
    for (std::int32_t& w : words)
        w = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetCopyPatWords(e, words);
    return 0;
}

// _get_copy_pat and _set_copy_pat: V n, V key or colour, V pattern, V x, V y.
template <bool Get> int CmdCopyPat(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int key = EvalInt(e);
    const int pattern = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (Get) {
        if (GetCopyPat(e, n, key, pattern, x, y) == 0)
            return FatalCommandError(e, Sjis("GetCopyPat に失敗しました"));
    } else if (SetCopyPat(e, n, key, pattern, x, y) == 0) {
        return FatalCommandError(e, Sjis("SetCopyPat に失敗しました"));
    }
    return 0;
}

} // namespace

void FillDrawingCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x006] = &CmdCls<kPaletteIndex, 1>;
    t[0x0A2] = &CmdCls<kRgb, 1>;
    t[0x0CA] = &CmdCls<kPaletteIndex, 0>;
    t[0x0CC] = &CmdCls<kRgb, 0>;
    t[0x007] = &CmdCopy<kPaletteIndex, 1>;
    t[0x0A6] = &CmdCopy<kRgb, 1>;
    t[0x0CB] = &CmdCopy<kPaletteIndex, 0>;
    t[0x0CD] = &CmdCopy<kRgb, 0>;
    t[0x06E] = &CmdSetCopyPatTiles;
    t[0x0B2] = &CmdCopyPat<true>;
    t[0x0B3] = &CmdCopyPat<false>;
    FillImageCommands(e);
}

} // namespace korva
