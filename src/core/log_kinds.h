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
    kLogImageFormat = 20,  // an image format whose decoder this build does not have yet
    // Input and events (24 onward)
    kLogHeldEvents = 24, // events raised while a box was open beyond what is held back
    kLogKeyRange = 25,   // a virtual key outside 0 to 255 given to a key table
    // Windows, menus, display (28 onward)
    kLogWheelRange = 28,   // a wheel map entry outside 0 to 7, or a message it cannot post
    kLogMenuRange = 29,    // a menu slot outside 0 to 255 or a menu handle that is gone
    kLogColorIndex = 30,   // a system colour index outside the table
    kLogZoomCap = 31,      // a zoom percentage above the engine's limit
    kLogDebugEdit = 32,    // a debug-window edit refused while a box is open
    kLogSurfaceSize = 33,  // a surface size of 0, negative or above the limit
    kLogWheelMessage = 34, // a wheel map message the engine has no message for
};

} // namespace korva
