#include "core/message_box.h"

#include "core/engine.h"
#include "core/vm_state.h"
#include "files/string_helpers.h"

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
    // An overlong text is cut so that the script's name still shows.
    std::string suffix = " (" + e.textSlots[0] + ")";
    std::size_t room =
        kScriptBoxTextSize - 1 > suffix.size() ? kScriptBoxTextSize - 1 - suffix.size() : 0;
    std::string full = text.substr(0, SjisPrefixLength(text, room)) + suffix;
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

int ScriptMessageBox2(Engine& e, const std::string& first, const std::string& second,
                      BoxButtons buttons, BoxIcon icon) {
    return ScriptMessageBox(e, first + second, buttons, icon);
}

bool AskRetry(Engine& e, const std::string& text) {
    return ScriptMessageBox(e, text, BoxButtons::RetryCancel) == IdRetry;
}

int AppMessageBox(Engine& e, const std::string& text, BoxButtons buttons, BoxIcon icon) {
    return e.host.MessageBox(AppBox(e, text, buttons, icon));
}

} // namespace korva
