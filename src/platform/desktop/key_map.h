// SDL keys and mouse buttons as the engine's virtual-key codes.
#pragma once

#include <SDL.h>

namespace korva {

// The virtual key of a key event (generic Shift, Ctrl and Alt), 0 for keys the
// engine has no code for.
int VirtualKeyFromSdl(const SDL_Keysym& key);
// The left or right variant of Shift, Ctrl and Alt (0xA0 to 0xA5), else 0.
int SidedVirtualKeyFromSdl(const SDL_Keysym& key);
// 1 left, 2 right, 4 middle; 0 for the other buttons.
int VirtualKeyFromSdlButton(Uint8 button);

} // namespace korva
