/*
 * Translates SDL key symbols and mouse buttons into Windows virtual-key codes. Letters, digits,
 * function keys and pad digits are computed from their ranges and other keys are looked up in a
 * table, while separate functions give the left/right modifier codes and the mouse buttons. Each
 * returns 0 for a key or button it does not know, a code InputState ignores.
 */
#include "platform/desktop/key_map.h"

namespace korva {

namespace {

// Several SDL keys may share one code: both Shift keys give 0x10, and Return and the pad's Enter
// both give 0x0D.
struct KeyPair {
    SDL_Keycode sdl;
    int vk;
};

// Keys whose code does not follow from a letter, digit or function-key range.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},         {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},     {SDLK_LSHIFT, 0x10},      {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},       {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},         {SDLK_PAUSE, 0x13},       {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},       {SDLK_SPACE, 0x20},       {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},         {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},          {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},         {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},       {SDLK_LGUI, 0x5B},        {SDLK_RGUI, 0x5C},
    {SDLK_APPLICATION, 0x5D},  {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},   {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},  {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},       {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},       {SDLK_SLASH, 0xBF},       {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},   {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

} // namespace

int VirtualKeyFromSdl(const SDL_Keysym& key) {
    // The numeric pad by its position, so that it gives the pad's codes
    // whatever the num-lock state makes of its symbols.
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
        return 0x61 + (key.scancode - SDL_SCANCODE_KP_1);
    // SDL numbers the pad's 0 after its 9, while its virtual key comes before that of 1, so it
    // cannot join the range above, where pad 5 gives 0x61 + 4 = 0x65.
    if (key.scancode == SDL_SCANCODE_KP_0)
        return 0x60;
    SDL_Keycode k = key.sym;
    // SDL's letter symbols are lower case and virtual keys use the capitals: c gives 'A' + 2 =
    // 0x43, with or without Shift.
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return 0x70 + (k - SDLK_F1);
    // SDL's codes have a gap between F12 and F13, so the second dozen needs its own base.
    if (k >= SDLK_F13 && k <= SDLK_F24)
        return 0x7C + (k - SDLK_F13);
    for (const KeyPair& p : kNamedKeys)
        if (p.sdl == k)
            return p.vk;
    return 0;
}

// Complements VirtualKeyFromSdl: for the left Shift that gives 0x10 and this 0xA0. The GUI keys
// give 0 here because the table already tells left from right.
int SidedVirtualKeyFromSdl(const SDL_Keysym& key) {
    switch (key.sym) {
    case SDLK_LSHIFT:
        return 0xA0;
    case SDLK_RSHIFT:
        return 0xA1;
    case SDLK_LCTRL:
        return 0xA2;
    case SDLK_RCTRL:
        return 0xA3;
    case SDLK_LALT:
        return 0xA4;
    case SDLK_RALT:
        return 0xA5;
    default:
        return 0;
    }
}

// The numbers cannot be passed through: SDL counts middle as 2 and right as 3, the virtual keys
// have right as 2 and middle as 4.
int VirtualKeyFromSdlButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0x01;
    case SDL_BUTTON_RIGHT:
        return 0x02;
    case SDL_BUTTON_MIDDLE:
        return 0x04;
    default:
        return 0;
    }
}

} // namespace korva
