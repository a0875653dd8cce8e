/*
 * closingFlag gates both the box and the window's destruction, so repeated errors or quit requests
 * collapse into the first. The exit status has to be marked before QuitEngine raises that flag.
 */
#include "core/script_error.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/sjis_text.h"

namespace korva {

int ScriptError(Engine& e, const std::string& utf8Text) {
    if (!e.app.closingFlag) {
        ScriptMessageBox(e, Sjis(utf8Text), BoxButtons::Ok);
        QuitEngineAfterError(e);
    }
    return -1;
}

void QuitEngineAfterError(Engine& e) {
    if (!e.app.closingFlag)
        e.app.endedByError = 1;
    QuitEngine(e);
}

void QuitEngine(Engine& e) {
    if (e.app.closingFlag)
        return;
    e.app.closingFlag = 1;
    if (e.app.mainWindow != 0) {
        e.host.DestroyWindow(e.app.mainWindow);
        e.app.destroyPending = 1;
    }
}

} // namespace korva
