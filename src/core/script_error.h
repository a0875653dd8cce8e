// The script-error path: a warning box through ScriptMessageBox, then the
// program ends in order. Used for broken structure in scripts.
#pragma once

#include <string>

namespace korva {

struct Engine;

// `utf8Text` is converted to Shift-JIS for the box. Always returns -1, the
// handler result of an ending program. A second error while the program is
// already ending shows no further box.
int ScriptError(Engine& e, const std::string& utf8Text);

// Marks the program as ending and destroys the main window; the teardown runs
// once the current message has unwound.
void QuitEngine(Engine& e);

// QuitEngine for a program that ends because something failed (a script
// error, a command given up after its box): the process exit status is 1.
void QuitEngineAfterError(Engine& e);

} // namespace korva
