#include "core/dialog.h"

#include "core/engine.h"
#include "core/vm_state.h"

namespace korva {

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
    while ((e.host.GetAsyncKeyState(virtualKey) & 0x8000) && e.host.MoreInputExpected())
        e.host.BusyWaitUntil(e.host.TimeGetTime() + 1);
}

int RunDialogBracket(Engine& e, DialogRequest request, std::string& text) {
    PushVmState(e, kModeBox);
    request.owner = e.app.sliceWindow ? e.app.sliceWindow : e.app.mainWindow;
    e.app.imeGuard = 1;
    e.host.EnableIme(true);
    e.app.imeGuard = 0;
    int answer = e.host.RunDialog(request, text);
    e.host.EnableIme(false);
    PopVmState(e);
    WaitUntilKeyUp(e, e.app.primaryButtonKey);
    e.releaseHistory = 0;
    FlushInput(e);
    PushVmState(e, kModeReleaseAfterDialog);
    return answer;
}

} // namespace korva
