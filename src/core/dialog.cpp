/*
 * Runs modal dialogs for the engine and keeps the input around them from leaking into the game.
 * RunInputDialog and RunDirDialog copy their record in e.dialogs into a request, RunEditDialog
 * limits the text, and RunDialogBracket shows it between BeginDialogBracket and EndDialogBracket.
 * The bracket may be closed only when its push succeeded, and closing it pushes a release wait in
 * its place.
 */
#include "core/dialog.h"

#include "core/engine.h"
#include "core/sjis_text.h"
#include "core/vm_state.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdint>

namespace korva {

namespace {

// The longest prefix of at most `limit` bytes made of whole characters: a
// lead byte without its trail byte (cut off, or the text's last byte) is
// left out.
std::string WholeChars(const std::string& text, std::size_t limit) {
    const std::size_t end = std::min(text.size(), limit);
    std::size_t i = 0;
    while (i < end) {
        std::size_t length = IsSjisLead(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
        // With あいう (six bytes) and a limit of 5 the third character would end at 6, so four bytes
        // are kept.
        if (i + length > end)
            break;
        i += length;
    }
    return text.substr(0, i);
}

} // namespace

void FlushInput(Engine& e) {
    WindowId w = e.app.sliceWindow ? e.app.sliceWindow : e.app.mainWindow;
    for (std::uint32_t button : {vk::LButton, vk::RButton, vk::MButton})
        e.host.RemoveInputMessage(w, Msg::ButtonDown, button);
    for (std::uint32_t button : {vk::LButton, vk::RButton, vk::MButton})
        e.host.RemoveInputMessage(w, Msg::ButtonUp, button);
    e.host.RemoveInputMessage(w, Msg::KeyDown, 0);
    e.host.RemoveInputMessage(w, Msg::KeyUp, 0);
}

void WaitUntilKeyUp(Engine& e, int virtualKey) {
    // The high bit is set while the key is down. MoreInputExpected ends the wait when the host has
    // no further input to give, since the key could then never come up.
    while ((e.host.GetAsyncKeyState(virtualKey) & 0x8000) && e.host.MoreInputExpected())
        e.host.BusyWaitUntil(e.host.TimeGetTime() + 1);
}

bool BeginDialogBracket(Engine& e) {
    int depth = e.vm.depth;
    PushVmState(e, kModeBox);
    // The push gives no answer here, so a full stack is recognised by a depth that did not grow.
    return e.vm.depth != depth;
}

void EndDialogBracket(Engine& e) {
    PopVmState(e);
    WaitForReleaseAfterDialog(e);
}

void WaitForReleaseAfterDialog(Engine& e) {
    // The flush comes after the release, so the button's up message can be removed with the rest
    // instead of arriving later.
    WaitUntilKeyUp(e, e.app.primaryButtonKey);
    e.releaseHistory = 0;
    FlushInput(e);
    PushVmState(e, kModeReleaseAfterDialog);
}

int RunDialogBracket(Engine& e, DialogRequest request, std::string& text) {
    if (!BeginDialogBracket(e))
        return IdCancel;
    request.owner = e.app.sliceWindow ? e.app.sliceWindow : e.app.mainWindow;
    e.app.imeGuard = 1;
    e.host.EnableIme(true);
    e.app.imeGuard = 0;
    int answer = e.host.RunDialog(request, text);
    e.host.EnableIme(false);
    EndDialogBracket(e);
    return answer;
}

namespace {

// One edited text in a buffer of `size` bytes: the edit takes size - 1 bytes,
// the buffer's last byte is its NUL. The answer is IdOk or IdCancel.
int RunEditDialog(Engine& e, DialogRequest request, std::int32_t size, std::string& text) {
    // Testing the size before the cast keeps 0 or a negative size from turning into a huge length;
    // 512 gives 511.
    const std::size_t room = size > 1 ? static_cast<std::size_t>(size) - 1 : 0;
    request.maxLength = room;
    std::string edit = WholeChars(text, room);
    int answer = RunDialogBracket(e, request, edit);
    text = WholeChars(edit, room);
    return answer;
}

} // namespace

void RunInputDialog(Engine& e) {
    InputDialogParams& p = e.dialogs.input;
    p.resultFlag = 0;
    DialogRequest request;
    request.kind = DialogKind::TextInput;
    request.caption = p.caption;
    request.prompt = p.prompt;
    request.okLabel = p.okLabel;
    request.cancelLabel = p.cancelLabel;
    p.resultFlag = RunEditDialog(e, request, p.size, p.destination) == IdOk ? 1 : 0;
}

void RunDirDialog(Engine& e) {
    DirDialogParams& p = e.dialogs.dir;
    p.ok = 0;
    DialogRequest request;
    request.kind = DialogKind::FolderInput;
    request.caption = p.caption;
    request.prompt = p.prompt;
    request.cancelLabel = Sjis("ｷｬﾝｾﾙ");
    request.browseTitle = Sjis("ディレクトリーを指定して下さい。");
    p.ok = RunEditDialog(e, request, p.maxLength, p.path) == IdOk ? 1 : 0;
}

} // namespace korva
