#include "core/message_box.h"

#include "core/engine.h"
#include "core/vm_state.h"

namespace korva {

namespace {

MessageBoxRequest AppBox(Engine& e, const std::string& text, BoxButtons buttons, BoxIcon icon) {
    MessageBoxRequest r;
    r.owner = e.app.mainWindow;
    r.caption = e.config[1];
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    return r;
}

} // namespace

int ScriptMessageBox(Engine& e, const std::string& text, BoxButtons buttons, BoxIcon icon) {
    std::string full = text + " (" + e.textSlots[0] + ")";
    // The interpreter stands still while the box is open. A box shown with a
    // full wait stack cannot push: it is shown all the same.
    bool pushed = e.vm.depth + 1 < kVmStackSize;
    if (pushed) {
        ++e.vm.depth;
        e.vm.stack[static_cast<std::size_t>(e.vm.depth)] = kModeBox;
        e.vm.mode = kModeBox;
    }
    int answer = e.host.MessageBox(AppBox(e, full, buttons, icon));
    if (pushed) {
        --e.vm.depth;
        e.vm.mode = e.vm.stack[static_cast<std::size_t>(e.vm.depth)];
    }
    return answer;
}

bool AskRetry(Engine& e, const std::string& text) {
    return ScriptMessageBox(e, text, BoxButtons::RetryCancel) == IdRetry;
}

int AppMessageBox(Engine& e, const std::string& text, BoxButtons buttons, BoxIcon icon) {
    return e.host.MessageBox(AppBox(e, text, buttons, icon));
}

} // namespace korva
