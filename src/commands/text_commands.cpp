#include "commands/text_commands.h"

#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/sjis_text.h"
#include "core/text_expansion.h"
#include "graphics/surface.h"
#include "text/glyphs.h"
#include "text/message_text.h"

namespace korva {

namespace {

// _mes: V n, T text (expanded as message text).
int CmdMes(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const std::string raw = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    return StartMessage(e, n, raw);
}

// _set_text_area: V n, V x, V y, V w, V h.
int CmdSetTextArea(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    const int w = EvalInt(e);
    const int h = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetTextArea(e, n, x, y, w, h);
    return 0;
}

// _move_text_area: V n, V x, V y.
int CmdMoveTextArea(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    if (e.operandFault)
        return 0;
    MoveTextArea(e, n, x, y);
    return 0;
}

// The commands that take V n and act on its text area.
template <void (*Act)(Engine&, int)> int CmdOnArea(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    if (e.operandFault)
        return 0;
    Act(e, n);
    return 0;
}

void HomeThenClear(Engine& e, int n) {
    TextHome(e, n);
    ClearTextArea(e, n);
}

// The commands that take V n, V v and set one text field.
template <int Surface::*Field> int CmdSetTextField(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int v = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (Surface* s = SurfaceAt(e, n))
        s->*Field = v;
    return 0;
}

// _set_tab_width: the tab step, then the line start at the area's left
// field (the right edge in vertical writing).
int CmdSetTabWidth(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int v = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (Surface* s = SurfaceAt(e, n)) {
        s->tabWidth = v;
        s->lineStart = s->textAreaLeft;
    }
    return 0;
}

// _set_indent_char: V n, T text: its first two bytes, the first in the low
// half.
int CmdSetIndentChar(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const std::string raw = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    const std::string text = ExpandText(e, raw, kExpandPlain);
    std::uint16_t code = 0;
    if (!text.empty())
        code = static_cast<std::uint8_t>(text[0]);
    if (text.size() > 1)
        code = static_cast<std::uint16_t>(code | static_cast<std::uint8_t>(text[1]) << 8);
    if (Surface* s = SurfaceAt(e, n))
        s->indentChar = code;
    return 0;
}

// _set_text_back: V n, V src, V x, V y, V key.
int CmdSetTextBack(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    const int src = EvalInt(e);
    const int x = EvalInt(e);
    const int y = EvalInt(e);
    const int key = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (Surface* s = SurfaceAt(e, n)) {
        s->clearSource = src;
        s->clearSourceX = x;
        s->clearSourceY = y;
        s->clearSourceKey = key;
    }
    return 0;
}

// _skip_on, _skip_off: they end the slice although they start no wait.
template <int Flag> int CmdSkip(Engine& e) {
    e.scriptIP += 4;
    e.skipFlag = Flag;
    return 1;
}

int CmdSetVerticalText(Engine& e) {
    e.scriptIP += 4;
    const int v = EvalInt(e);
    if (e.operandFault)
        return 0;
    e.text.vertical = v;
    return 0;
}

int CmdGetVerticalText(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    if (e.operandFault)
        return 0;
    SetVar(e, var, e.text.vertical);
    return 0;
}

// _set_font: V size [, V face]. Faces 0 and 1 are the gothic and mincho
// faces; 2 and 3 the same at twice the height, drawn anti-aliased; any other
// face has no name.
int CmdSetFont(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t size = EvalInt(e);
    const auto face = static_cast<std::uint32_t>(MoreOperands(e) ? EvalInt(e) : 0);
    if (e.operandFault)
        return 0;
    GlyphFonts& fonts = e.host.Fonts();
    if (e.text.font && e.text.font != e.text.defaultFont)
        fonts.DeleteFont(e.text.font);
    e.text.font = 0;
    FontRequest request;
    request.charSet = 128;
    request.pitchAndFamily = 0x30;
    if (face == 0 || face == 2)
        request.face = Sjis("ＭＳ ゴシック");
    else if (face == 1 || face == 3)
        request.face = Sjis("ＭＳ 明朝");
    const bool doubled = face == 2 || face == 3;
    e.text.antiAlias = doubled ? 1 : 0;
    request.height = static_cast<int>(-static_cast<std::int64_t>(size) * (doubled ? 2 : 1));
    e.text.font = fonts.CreateFont(request);
    ClearKanjiWindow(e);
    return 0;
}

// _set_gaiji: V n: the 188 user glyphs from surface n.
int CmdSetGaiji(Engine& e) {
    e.scriptIP += 4;
    const int n = EvalInt(e);
    if (e.operandFault)
        return 0;
    GaijiDibCreate(e);
    SetGaiji(e, n);
    return 0;
}

} // namespace

void FillMessageTextCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x009] = &CmdMes;
    t[0x00A] = &CmdSetTextArea;
    t[0x0D9] = &CmdMoveTextArea;
    t[0x00B] = &CmdSetTextField<&Surface::wrapReserve>;
    t[0x00C] = &CmdSetTabWidth;
    t[0x00D] = &CmdSetIndentChar;
    t[0x00E] = &CmdOnArea<&TextHome>;
    t[0x07C] = &CmdOnArea<&TextHomeIndent>;
    t[0x00F] = &CmdOnArea<&ClearTextArea>;
    t[0x010] = &CmdOnArea<&HomeThenClear>;
    t[0x07D] = &CmdOnArea<&ClearTextPage>;
    t[0x05D] = &CmdSetTextField<&Surface::clearMode>;
    t[0x05E] = &CmdSetTextField<&Surface::clearColor>;
    t[0x05F] = &CmdSetTextBack;
    t[0x012] = &CmdSkip<1>;
    t[0x013] = &CmdSkip<0>;
    t[0x0CE] = &CmdSetVerticalText;
    t[0x0CF] = &CmdGetVerticalText;
    t[0x0AE] = &CmdSetFont;
    t[0x064] = &CmdSetGaiji;
}

} // namespace korva
