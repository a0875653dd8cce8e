// Kinds of out-of-range data that the debug log reports once each.
#pragma once

namespace korva {

enum LogKind : int {
    kLogVarRange = 0,
    kLogExprStack = 1,
    kLogOperandPastText = 2,
    kLogStrVarRange = 3,    // a string number or string bytes outside their tables
    kLogUndefinedArith = 4, // INT_MIN / -1, a random range of all 2^32 values, a bad radix
    kLogSnapshotRange = 5,  // no snapshot, or a snapshot address outside its image
    kLogTextCut = 6,        // an expanded text longer than its buffer
    kLogInlineLimit = 7,    // string inlines nested too deep, or an expansion scanning too long
    // Flow control (10 onward)
    kLogJumpTableRange = 10, // an _on_goto index that names no entry of its table
    kLogTableRange = 11,     // a _table_read address outside the current text
    // Graphics (16 onward)
    kLogSurfaceRange = 16, // a surface number outside the table, or a bad surface field
    kLogPixelRange = 17,   // a rectangle or pixel outside its surface or window
    kLogPaletteRange = 18, // a palette index outside 0 to 255
    kLogEffectRange = 19,  // a dissolve effect number outside 0 to 17
    kLogIconDataRange =
        20, // an icon-data index or list outside the buffer, or a list without its end
    kLogAnimeProgram = 21, // an animation program running past its data, or looping without a pause
    // Input and events (24 onward)
    kLogHeldEvents = 24,  // events raised while a box was open beyond what is held back
    kLogKeyRange = 25,    // a virtual key outside 0 to 255 given to a key table
    kLogButtonRange = 26, // a button entry outside 0 to 255
    kLogChoiceRange =
        27, // a choice index or link outside the table, or a key selector that names no key
    // Sound and media (28 onward)
    kLogWaveSlotRange = 28, // a wave slot outside 0 to 255
    kLogVolumeRoute = 31,   // a volume route type outside its channel's list
    // The removal program (32 onward)
    kLogPairTableRange = 32, // a pair table that does not lie inside the variables
    // Windows, menus, display (40 onward)
    kLogWheelRange = 40,   // a wheel map entry outside 0 to 7
    kLogMenuRange = 41,    // a menu slot outside 0 to 255 or a menu handle that is gone
    kLogColorIndex = 42,   // a system colour index outside the table
    kLogZoomCap = 43,      // a zoom percentage above the engine's limit
    kLogDebugEdit = 44,    // a debug-window edit refused while a box is open
    kLogSurfaceSize = 45,  // a surface size of 0, negative or above the limit
    kLogWheelMessage = 46, // a wheel map message the engine has no message for
};

} // namespace korva
