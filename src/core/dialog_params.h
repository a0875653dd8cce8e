// The records of the engine's own dialogs: the parameters the one-line input
// dialog is opened with, and whether the window menu's about box is open.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

// Filled by the opener before the input dialog runs; the dialog leaves its
// answer in `destination` and `resultFlag`.
struct InputDialogParams {
    std::string okLabel;     // button 1
    std::int32_t size = 0;   // of the destination buffer, NUL included
    std::string destination; // the edit's first text in, its last text out
    int resultFlag = 0;      // 1 when the dialog was closed with OK
    std::string prompt;
    std::string cancelLabel; // button 2
    std::string caption;
};

// Filled by the opener of the folder dialog; the dialog leaves the edit's
// last text in `path` (also after Cancel) and `ok` 1 after OK.
struct DirDialogParams {
    std::int32_t maxLength = 0; // of the path buffer, NUL included
    std::string prompt;
    std::string path;
    std::string caption;
    int ok = 0;
};

struct DialogState {
    InputDialogParams input;
    DirDialogParams dir;
    // The about box of the window menu is open; once the host has closed it,
    // the release wait that follows it is pushed.
    int menuAboutOpen = 0;
};

} // namespace korva
