/*
 * Points the engine's hooks at the text functions, and resets the text state together with the
 * separately kept writing direction.
 */
#include "text/text_hooks.h"

#include "core/engine.h"
#include "text/glyphs.h"
#include "text/message_text.h"

namespace korva {

void InstallTextHooks(Engine& e) {
    e.hooks.CreateKanjiWindow = &CreateKanjiWindow;
    e.hooks.TextTick = &TextTick;
    e.hooks.ClearTextPage = &ClearTextPage;
}

void ResetTextEngine(Engine& e) {
    ResetTextState(e);
    e.text.vertical = 0;
}

} // namespace korva
