#include "core/box_commands.h"

#include "core/about_box.h"
#include "core/dialog.h"
#include "core/engine.h"
#include "core/operands.h"
#include "core/script_vars.h"
#include "core/string_vars.h"
#include "core/text_expansion.h"

#include <string>

namespace korva {

BoxButtons BoxButtonsOfType(std::uint32_t type) {
    switch (type & 0x0F) {
    case 1:
        return BoxButtons::OkCancel;
    case 2: // abort, retry, ignore: the host has no such box; retry keeps its id
        return BoxButtons::RetryCancel;
    case 3:
        return BoxButtons::YesNoCancel;
    case 4:
        return BoxButtons::YesNo;
    case 5:
        return BoxButtons::RetryCancel;
    default:
        return BoxButtons::Ok;
    }
}

BoxIcon BoxIconOfType(std::uint32_t type) {
    switch (type & 0xF0) {
    case 0x10:
        return BoxIcon::Error;
    case 0x20:
        return BoxIcon::Question;
    case 0x30:
        return BoxIcon::Warning;
    case 0x40:
        return BoxIcon::Information;
    default:
        return BoxIcon::None;
    }
}

// R var, V type, T text. The text is shown as it is, without the script's
// name; var gets the button pressed.
int CmdMessageBox(Engine& e) {
    e.scriptIP += 4;
    std::int32_t var = EvalVarRef(e);
    auto type = static_cast<std::uint32_t>(EvalInt(e));
    std::string text = ExpandText(e, GetStrOperand(e), kExpandPlain);
    if (!BeginDialogBracket(e))
        return -1;
    MessageBoxRequest request;
    request.owner = e.app.mainWindow;
    request.caption = e.config[1];
    request.text = text;
    request.buttons = BoxButtonsOfType(type);
    request.icon = BoxIconOfType(type);
    SetVar(e, var, e.host.MessageBox(request));
    EndDialogBracket(e);
    return e.app.closingFlag ? -1 : 1;
}

namespace {

// The operands both edit dialogs begin with: R var, V s, V off, V size.
struct EditOperands {
    std::int32_t var, size;
    std::int64_t address; // of the string destination (s, off)
};

EditOperands ReadEditOperands(Engine& e) {
    e.scriptIP += 4;
    EditOperands o{};
    o.var = EvalVarRef(e);
    std::int32_t s = EvalInt(e);
    std::int32_t off = EvalInt(e);
    o.size = EvalInt(e);
    o.address = StrByteAddress(e, s, off);
    return o;
}

// The destination's present bytes are the edit's first text; its last one
// goes back with its NUL in at most size bytes, and var gets the OK flag.
std::string InitialText(Engine& e, const EditOperands& o) {
    return o.size > 1 ? ReadStrBytes(e, o.address) : std::string();
}

int FinishEdit(Engine& e, const EditOperands& o, const std::string& text, int ok) {
    if (o.size > 0)
        WriteStrBytes(e, o.address, text + '\0');
    SetVar(e, o.var, ok);
    return e.app.closingFlag ? -1 : 1;
}

} // namespace

// R var, V s, V off, V size, T caption, T prompt, T OK label, T Cancel label,
// the texts as stored, on the string destination (s, off); var gets 1 after
// OK, else 0.
int CmdInputDialog(Engine& e) {
    EditOperands o = ReadEditOperands(e);
    InputDialogParams& p = e.dialogs.input;
    p.caption = GetStrOperand(e);
    p.prompt = GetStrOperand(e);
    p.okLabel = GetStrOperand(e);
    p.cancelLabel = GetStrOperand(e);
    p.size = o.size;
    p.destination = InitialText(e, o);
    RunInputDialog(e);
    return FinishEdit(e, o, p.destination, p.resultFlag);
}

// R var, V s, V off, V maxlen, T caption, T prompt, the texts as stored: the
// folder dialog on the string destination, as the input dialog does.
int CmdDirDialog(Engine& e) {
    EditOperands o = ReadEditOperands(e);
    DirDialogParams& p = e.dialogs.dir;
    p.caption = GetStrOperand(e);
    p.prompt = GetStrOperand(e);
    p.maxLength = o.size;
    p.path = InitialText(e, o);
    RunDirDialog(e);
    return FinishEdit(e, o, p.path, p.ok);
}

void FillBoxOpcodes(Engine& e) {
    auto& t = e.opcodeTable;
    t[0x033] = &CmdMessageBox;
    t[0x04B] = &CmdAboutDialog;
    t[0x04C] = &CmdDirDialog;
    t[0x04D] = &CmdInputDialog;
}

} // namespace korva
