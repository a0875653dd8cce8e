/*
 * Finds the button under a mouse point, swaps its image as the mouse moves, presses and releases,
 * and sends its command. Hover, press and click search the table in index order and draw through
 * one copy helper; litIndex and litState remember which button is out of its normal image. The
 * handlers do nothing while anyOn is 0, so code that changes an entry's active flag must keep
 * anyOn in step.
 */
#include "text/buttons.h"

#include "core/engine.h"
#include "core/log_kinds.h"
#include "core/window_proc.h"
#include "graphics/copy.h"

#include <string>

namespace korva {

namespace {

// The first active button on the surface under the point, or -1.
int ButtonAt(const Engine& e, int surface, int px, int py) {
    // Where buttons overlap, the lowest index wins. The right and bottom edges are outside: x 10
    // with w 5 covers 10 to 14, and a width of 0 is never hit.
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonEntry& b = e.buttons.entries[static_cast<std::size_t>(i)];
        if (b.active && b.surface == surface && b.x <= px && px < b.x + b.w && b.y <= py &&
            py < b.y + b.h)
            return i;
    }
    return -1;
}

// The index is not checked here; callers pass one from ButtonAt, litIndex, or a number InTable has
// accepted.
ButtonEntry& Entry(Engine& e, int i) {
    return e.buttons.entries[static_cast<std::size_t>(i)];
}

enum class Image { Normal, Hover, Pressed };

// Copied opaque from its source and shown at once.
void Draw(Engine& e, int i, Image image) {
    const ButtonEntry& b = Entry(e, i);
    int src = b.normalSrc, sx = b.normalX, sy = b.normalY;
    if (image == Image::Hover) {
        src = b.hoverSrc;
        sx = b.hoverX;
        sy = b.hoverY;
    } else if (image == Image::Pressed) {
        src = b.pressedSrc;
        sx = b.pressedX;
        sy = b.pressedY;
    }
    // The three images share the button's w and h; only their source surface and corner differ.
    CopyRect(e, 0, -1, 0, src, sx, sy, b.w, b.h, b.surface, b.x, b.y, 1);
}

// What a press or a release at the point finds: no button, one without a
// pressed image (it takes the mouse and does nothing), or one to press.
enum class Hit { None, Inert, Pressable };
Hit PressTarget(Engine& e, int surface, int x, int y, int& i) {
    // i is meaningful to the caller only for Pressable: it is untouched here and -1 after a miss.
    if (!e.buttons.anyOn)
        return Hit::None;
    i = ButtonAt(e, surface, x, y);
    if (i < 0)
        return Hit::None;
    return Entry(e, i).pressedX == kNoPressedImage ? Hit::Inert : Hit::Pressable;
}

bool InTable(Engine& e, std::int32_t i, const char* command) {
    if (i >= 0 && i < kButtonCount)
        return true;
    ReportOnce(e, kLogButtonRange, [&] {
        return std::string(command) + ": button " + std::to_string(i) + " is outside 0-255";
    });
    return false;
}

} // namespace

void ButtonUnhover(Engine& e) {
    ButtonTable& t = e.buttons;
    // The active test keeps a button deleted while lit from being drawn again.
    if (t.anyOn && t.litState != 0 && Entry(e, t.litIndex).active)
        Draw(e, t.litIndex, Image::Normal);
}

int ButtonHover(Engine& e, int surface, int x, int y) {
    ButtonTable& t = e.buttons;
    if (!t.anyOn)
        return 0;
    const int i = ButtonAt(e, surface, x, y);
    if (i < 0) {
        ButtonUnhover(e);
        t.litState = 0;
        return 0;
    }
    // A lit button stays as it is: a pressed one stays pressed.
    if (t.litState != 0 && t.litIndex == i)
        return 1;
    // The old button is restored before the new one is drawn, so where the two overlap the hover
    // image ends on top.
    ButtonUnhover(e);
    Draw(e, i, Image::Hover);
    t.litIndex = i;
    t.litState = 1;
    return 1;
}

int ButtonPress(Engine& e, int surface, int x, int y) {
    ButtonTable& t = e.buttons;
    int i = 0;
    if (Hit hit = PressTarget(e, surface, x, y, i); hit != Hit::Pressable)
        return hit == Hit::Inert ? 1 : 0;
    if (t.litState == 2 && t.litIndex == i)
        return 1;
    // The same button, merely hovered, needs no restoring: the pressed image covers it.
    if (t.litState != 0 && t.litIndex != i)
        ButtonUnhover(e);
    Draw(e, i, Image::Pressed);
    t.litIndex = i;
    t.litState = 2;
    return 1;
}

int ButtonClick(Engine& e, int surface, int x, int y) {
    ButtonTable& t = e.buttons;
    int i = 0;
    if (Hit hit = PressTarget(e, surface, x, y, i); hit != Hit::Pressable)
        return hit == Hit::Inert ? 1 : 0;
    // Restores whichever button was lit, which may be another one than the button under the
    // release point.
    ButtonUnhover(e);
    Draw(e, i, Image::Normal);
    // Cleared before the command goes out, so that ButtonHover below sees no lit button and draws
    // the hover image afresh.
    t.litState = 0;
    // Sent, not posted: the menu event is raised before the button lights again.
    const auto command = static_cast<std::uint32_t>(Entry(e, i).command);
    MainWndProc(e, Message{e.app.mainWindow, Msg::Command, command, 0});
    // The command may have started closing the program, and then nothing more is drawn. Otherwise
    // the point is searched again, as the command may also have changed the table.
    if (!e.app.closingFlag)
        ButtonHover(e, surface, x, y);
    return 1;
}

// Only the flags change; what is already painted on the surfaces stays.
void ClearButtons(Engine& e) {
    for (ButtonEntry& b : e.buttons.entries)
        b.active = 0;
    e.buttons.anyOn = 0;
}

void SetButton(Engine& e, std::int32_t i, const std::array<std::int32_t, 15>& v) {
    if (!InTable(e, i, "_button_set"))
        return;
    // The values follow the field order of ButtonEntry: v[0] is the command, v[13] the pressed
    // image's x, where -2 makes the button inert.
    Entry(e, i) = ButtonEntry{1,    v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],
                              v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14]};
    e.buttons.anyOn = 1;
}

void DeleteButton(Engine& e, std::int32_t i) {
    if (!InTable(e, i, "_button_delete"))
        return;
    // anyOn falls to 0 only when the scan finds no other active entry.
    Entry(e, i).active = 0;
    for (const ButtonEntry& b : e.buttons.entries)
        if (b.active)
            return;
    e.buttons.anyOn = 0;
}

void InstallButtonHooks(Engine& e) {
    e.hooks.ButtonHover = &ButtonHover;
    e.hooks.ButtonPress = &ButtonPress;
    e.hooks.ButtonClick = &ButtonClick;
}

} // namespace korva
