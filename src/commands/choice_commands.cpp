#include "commands/choice_commands.h"

#include "core/engine.h"
#include "core/input.h"
#include "core/log_kinds.h"
#include "core/operands.h"
#include "core/script_error.h"
#include "core/script_vars.h"
#include "core/startup.h"
#include "core/vm_state.h"
#include "graphics/surface_window.h"
#include "text/choices.h"

#include <string>

namespace korva {

namespace {

int CmdClearChoices(Engine& e) {
    e.scriptIP += 4;
    ClearChoices(e);
    return 0;
}

// V value, T raw text: the text is expanded each time the menu renders.
int CmdAddTextChoice(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t value = EvalInt(e);
    std::string text = GetStrOperand(e);
    if (e.operandFault)
        return 0;
    AddTextChoice(e, value, std::move(text));
    return 0;
}

// The fifteen values of an image choice, in their order.
int CmdAddImageChoice(Engine& e) {
    e.scriptIP += 4;
    std::array<std::int32_t, 15> values{};
    for (std::int32_t& v : values)
        v = EvalInt(e);
    if (e.operandFault)
        return 0;
    AddImageChoice(e, values);
    return 0;
}

int CmdSetChoiceLinks(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t i = EvalInt(e);
    const std::int32_t up = EvalInt(e);
    const std::int32_t down = EvalInt(e);
    const std::int32_t left = EvalInt(e);
    const std::int32_t right = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetChoiceLinks(e, i, up, down, left, right);
    return 0;
}

int CmdMeasureChoices(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t vw = EvalVarRef(e);
    const std::int32_t vh = EvalVarRef(e);
    if (e.operandFault)
        return 0;
    int w = 0, h = 0;
    MeasureChoices(e, w, h);
    SetVar(e, vw, w);
    SetVar(e, vh, h);
    return 0;
}

// A held primary button with press-click on counts as a press at once: the
// main window's hit test polls it now.
void TakeHeldPress(Engine& e) {
    if (!e.input.pressClick || !(e.host.GetAsyncKeyState(e.app.primaryButtonKey) & 0x8000))
        return;
    int sx = 0, sy = 0;
    e.host.GetCursorPos(sx, sy);
    const WindowPoint corner = ClientCorner(e, e.surfaces[0]);
    const auto x = static_cast<std::uint32_t>(sx - corner.x) & 0xFFFF;
    const auto y = static_cast<std::uint32_t>(sy - corner.y) & 0xFFFF;
    Message m;
    m.window = e.app.mainWindow;
    m.id = Msg::MouseMove;
    m.lparam = static_cast<std::int32_t>(x | y << 16);
    MainWindowHitTest(e, m);
}

// R var, V flags, V n, V x, V y, V w, V h.
int CmdSelect(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    const std::int32_t flags = EvalInt(e);
    const std::int32_t n = EvalInt(e);
    const std::int32_t x = EvalInt(e);
    const std::int32_t y = EvalInt(e);
    const std::int32_t w = EvalInt(e);
    const std::int32_t h = EvalInt(e);
    // A menu surface outside the table shows nothing and waits for nothing.
    if (e.operandFault || !SurfaceAt(e, n))
        return 0;
    if (!Select(e, var, flags, e.palette.dibColorTable, n, x, y, w, h))
        return ScriptError(e, "初期化に失敗しました(Select)");
    if (!(flags & 2))
        return 0;
    // A menu nothing can end would hold the script for good: it ends at once
    // as a menu that was left without a pick, the variable as it was.
    if (!MenuHasWayOut(e)) {
        ReportOnce(e, kLogChoiceRange, [] {
            return std::string("_select: no choice can be picked and no key is bound; "
                               "the menu does not wait");
        });
        return 0;
    }
    PushVmState(e, kModeChoice);
    TakeHeldPress(e);
    return 1;
}

template <std::int32_t (*Read)(const Engine&)> int CmdReadInto(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    if (e.operandFault)
        return 0;
    SetVar(e, var, Read(e));
    return 0;
}

std::int32_t LastChoiceKey(const Engine& e) {
    return e.lastChoiceKey;
}

int CmdSetChoiceCursorWarp(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t v = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetChoiceCursorWarp(e, v);
    return 0;
}

// The ok and cancel pairs: bound with the operand's value, or unbound.
template <void (*Bind)(Engine&, int, std::int32_t), bool On> int CmdBindPair(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t v = On ? EvalInt(e) : 0;
    if (e.operandFault)
        return 0;
    Bind(e, On ? 1 : 0, v);
    return 0;
}

int CmdBindKey(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t k = EvalInt(e);
    const std::int32_t v = EvalInt(e);
    if (e.operandFault)
        return 0;
    BindKey(e, k, 1, v);
    return 0;
}

int CmdUnbindKey(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t k = EvalInt(e);
    if (e.operandFault)
        return 0;
    BindKey(e, k, 0, 0);
    return 0;
}

// V bits: the three choice surfaces at the start-up size.
int CmdAllocChoiceSurfaces(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t bits = EvalInt(e);
    if (e.operandFault)
        return 0;
    SetChoiceSurfaceBits(e, bits);
    if (AllocChoiceSurfaces(e, DecimalValue(e.config[13]), DecimalValue(e.config[14])))
        return 0;
    QuitEngineAfterError(e);
    return -1;
}

// V k, V v: the key of selector k ends a click wait when v is 1.
int CmdSetWaitKey(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t k = EvalInt(e);
    const std::int32_t v = EvalInt(e);
    if (e.operandFault)
        return 0;
    const int code = KeyOfSelector(k);
    if (code >= 0)
        e.waitKeyTable[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(v);
    return 0;
}

std::int32_t CancelWaitKey(const Engine& e) {
    return e.waitKeyTable[vk::Escape] | e.waitKeyTable[vk::RButton];
}

int CmdSetCancelWaitKey(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t v = EvalInt(e);
    if (e.operandFault)
        return 0;
    e.waitKeyTable[vk::Escape] = e.waitKeyTable[vk::RButton] = static_cast<std::uint8_t>(v);
    return 0;
}

std::int32_t WaitKeyCode(const Engine& e) {
    return e.waitResult;
}

template <int Flag> int CmdPressClick(Engine& e) {
    e.scriptIP += 4;
    e.input.pressClick = Flag;
    return 0;
}

// R var, V vk: 0x80 while the key is down; 1 and 2 are the primary and
// secondary buttons as the button swap assigns them.
int CmdGetKey(Engine& e) {
    e.scriptIP += 4;
    const std::int32_t var = EvalVarRef(e);
    std::int32_t code = EvalInt(e);
    if (e.operandFault)
        return 0;
    if (code == 1)
        code = e.app.primaryButtonKey;
    else if (code == 2)
        code = e.app.secondaryButtonKey;
    if (code < 0 || code > 255) {
        ReportOnce(e, kLogKeyRange, [&] {
            return "_get_key: virtual key " + std::to_string(code) + " is outside 0-255";
        });
        SetVar(e, var, 0);
        return 0;
    }
    SetVar(e, var, (e.host.GetAsyncKeyState(code) & 0x8000) ? 0x80 : 0);
    return 0;
}

} // namespace

void FillChoiceCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x014] = &CmdClearChoices;
    t[0x015] = &CmdAddTextChoice;
    t[0x01A] = &CmdAddImageChoice;
    t[0x06D] = &CmdSetChoiceLinks;
    t[0x019] = &CmdMeasureChoices;
    t[0x016] = &CmdSelect;
    t[0x08C] = &CmdReadInto<&GetSelectedChoiceValue>;
    t[0x0DA] = &CmdReadInto<&LastChoiceKey>;
    t[0x08D] = &CmdSetChoiceCursorWarp;
    t[0x088] = &CmdBindPair<&BindOkKeys, true>;
    t[0x089] = &CmdBindPair<&BindOkKeys, false>;
    t[0x01B] = &CmdBindPair<&BindCancelKeys, true>;
    t[0x01C] = &CmdBindPair<&BindCancelKeys, false>;
    t[0x08A] = &CmdBindKey;
    t[0x08B] = &CmdUnbindKey;
    t[0x0C9] = &CmdAllocChoiceSurfaces;
}

void FillWaitKeyCommands(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x0D8] = &CmdSetWaitKey;
    t[0x0C1] = &CmdReadInto<&CancelWaitKey>;
    t[0x0C2] = &CmdSetCancelWaitKey;
    t[0x0D7] = &CmdReadInto<&WaitKeyCode>;
    t[0x0C5] = &CmdPressClick<1>;
    t[0x0C6] = &CmdPressClick<0>;
    t[0x067] = &CmdGetKey;
}

} // namespace korva
