// The handlers the window procedures call while a menu waits: the mouse moves
// the current choice and picks it, the keys move along the links and the tab
// order, bound keys and buttons end the menu with their own value.
#include "core/engine.h"
#include "core/input.h"
#include "core/log_kinds.h"
#include "core/vm_state.h"
#include "text/choice_draw.h"
#include "text/choices.h"

#include <string>

namespace korva {

namespace {

// Unchecked: the index must come from a scan up to Count or have passed CurrentValid.
ChoiceEntry& Entry(Engine& e, int i) {
    return e.choices.entries[static_cast<std::size_t>(i)];
}

// The clamp keeps scans inside the 256 entries whatever the stored count is.
int Count(const Engine& e) {
    return std::clamp(e.choices.count, 0, kChoiceCount);
}

bool CurrentValid(const Engine& e) {
    return e.choices.current >= 0 && e.choices.current < Count(e);
}

// Validity is tested first, since Entry must not be called with an index outside the table.
bool CurrentEnabled(Engine& e) {
    return CurrentValid(e) && Entry(e, e.choices.current).Enabled();
}

bool OnMenu(const Engine& e, int surface) {
    return surface == e.choices.menuSurface;
}

// Takes the binding of the key when it is bound: its value ends the menu.
bool TakeBinding(Engine& e, int code) {
    // The mask keeps the code within the 256 bindings.
    const auto k = static_cast<std::size_t>(code & 0xFF);
    if (!e.choices.keys.enabled[k])
        return false;
    FinishMenu(e, e.choices.keys.value[k]);
    return true;
}

// The first choice under the point, or -1.
int FirstHit(Engine& e, int x, int y) {
    // Disabled choices are found too, so one lying over an enabled choice with a higher index
    // blocks it: the callers stop at the first hit.
    for (int i = 0; i < Count(e); ++i)
        if (HitTestChoice(e, i, x, y))
            return i;
    return -1;
}

// Callers must have checked CurrentValid. The default case is Down, the only other key passed
// here.
int Link(Engine& e, int arrow) {
    const ChoiceEntry& c = Entry(e, e.choices.current);
    switch (arrow) {
    case vk::Left:
        return c.left;
    case vk::Right:
        return c.right;
    case vk::Up:
        return c.up;
    default:
        return c.down;
    }
}

// An arrow: its own binding, else a move along the current choice's link.
void ArrowKey(Engine& e, int arrow) {
    // The binding is tried first; once it has ended the menu, the link must not be followed as
    // well.
    if (TakeBinding(e, arrow) || !CurrentValid(e))
        return;
    SelectMoveTo(e, Link(e, arrow));
}

// A numeric-pad key: its own binding, else that of the key it stands for,
// else (for the arrows) the move.
void NumpadKey(Engine& e, int code, int standsFor, bool moves) {
    // For example, the pad's 4 tries its own binding, then that of Left, then the left link. With
    // moves false, as for the pad's 0, it stops after the bindings.
    if (TakeBinding(e, code) || TakeBinding(e, standsFor) || !moves || !CurrentValid(e))
        return;
    SelectMoveTo(e, Link(e, standsFor));
}

// The target of Tab (forward) or Shift+Tab, or -1 for an empty table.
int TabTarget(Engine& e, bool backward) {
    const int count = Count(e);
    if (count == 0)
        return -1;
    const bool idle = e.choices.selectState == 0 || !CurrentValid(e);
    // With nothing selected the search starts from a made-up order: forward takes the lowest order
    // above -1, backward the highest below 1.
    const std::int32_t r = idle ? (backward ? 1 : -1) : Entry(e, e.choices.current).tabOrder;
    // One pass finds both the nearest order past the starting one and the far end to wrap to. With
    // orders 10, 20 and 30, forward from 20 gives 30, and from 30 nothing lies beyond, so wrap
    // gives 10. On equal orders the lower index wins.
    int beyond = -1, wrap = 0;
    for (int i = 0; i < count; ++i) {
        const std::int32_t order = Entry(e, i).tabOrder;
        const bool past = backward ? order < r : order > r;
        if (past && (beyond < 0 || (backward ? order > Entry(e, beyond).tabOrder
                                             : order < Entry(e, beyond).tabOrder)))
            beyond = i;
        if (backward ? order > Entry(e, wrap).tabOrder : order < Entry(e, wrap).tabOrder)
            wrap = i;
    }
    return beyond >= 0 ? beyond : wrap;
}

} // namespace

void SelectHover(Engine& e, int surface, int x, int y) {
    ChoiceState& t = e.choices;
    if (!OnMenu(e, surface))
        return;
    int selected = -1;
    // The scan ends at the first hit that changes something; the current choice, when already
    // hovered, does not end it.
    for (int i = 0; i < Count(e) && selected < 0; ++i) {
        if (!HitTestChoice(e, i, x, y))
            continue;
        if (i != t.current) {
            selected = i;
        } else if (t.selectState == 2) {
            // Held on the pressed choice: it stays pressed unless the surface
            // has no drag margin.
            if (e.surfaces[static_cast<std::size_t>(surface)].dragMarginLeft != -1)
                return;
            selected = i;
        } else if (t.selectState == 0) {
            selected = i;
        }
        // State 1 on the current choice: a later choice under the point wins.
    }
    if (selected >= 0) {
        // In state 0 no choice is highlighted, so there is none to put back.
        if (t.selectState != 0 && selected != t.current)
            DrawChoice(e, t.current, ChoiceImage::Normal);
        t.current = selected;
        // State 2 is kept when the mouse moves to another choice, so a press begun on one choice
        // and released on another picks the second.
        if (t.selectState == 0)
            t.selectState = 1;
        DrawChoice(e, selected, ChoiceImage::Hover);
    } else if (t.selectState == 2) {
        // The mouse has left the choices while one was pressed. Dropping to state 1 makes a
        // release out here pick nothing, though the choice stays highlighted.
        DrawChoice(e, t.current, ChoiceImage::Hover);
        t.selectState = 1;
    }
}

void SelectPress(Engine& e, int surface, int x, int y) {
    ChoiceState& t = e.choices;
    // With the left button bound, a press shows nothing; the binding is taken at the release.
    if (!OnMenu(e, surface) || t.keys.enabled[vk::LButton])
        return;
    const int i = FirstHit(e, x, y);
    if (i < 0 || !Entry(e, i).Enabled())
        return;
    if (t.selectState != 0 && t.current != i)
        DrawChoice(e, t.current, ChoiceImage::Normal);
    t.current = i;
    DrawChoice(e, i, ChoiceImage::Pressed);
    t.selectState = 2;
}

void SelectRelease(Engine& e, int surface, int x, int y) {
    ChoiceState& t = e.choices;
    // The binding comes before the state test, so a bound left button ends the menu anywhere on
    // its surface, without a press on a choice.
    if (!OnMenu(e, surface) || TakeBinding(e, vk::LButton) || t.selectState != 2)
        return;
    const int i = FirstHit(e, x, y);
    if (i < 0 || !Entry(e, i).Enabled())
        return;
    t.current = i;
    // The state goes back to idle before FinishMenu ends the wait.
    t.selectState = 0;
    FinishMenu(e, Entry(e, i).value);
}

void SelectRButton(Engine& e) {
    // The result is not needed: an unbound button simply does nothing.
    TakeBinding(e, vk::RButton);
}

void SelectMButton(Engine& e) {
    TakeBinding(e, vk::MButton);
}

void SelectBoundKey(Engine& e, int code) {
    TakeBinding(e, code);
}

void SelectEnterDown(Engine& e) {
    if (TakeBinding(e, vk::Return) || !CurrentEnabled(e))
        return;
    DrawChoice(e, e.choices.current, ChoiceImage::Pressed);
    e.choices.selectState = 2;
}

void SelectEnterUp(Engine& e) {
    // A bound Enter has already ended the menu on key down, so its release must not pick a choice
    // too.
    if (e.choices.keys.enabled[vk::Return] || !CurrentEnabled(e))
        return;
    e.choices.selectState = 0;
    FinishMenu(e, Entry(e, e.choices.current).value);
}

void SelectNavigationKey(Engine& e, int code) {
    switch (code) {
    case vk::Tab:
        // Tab goes straight to the tab order without a look at its binding, unlike the arrows.
        SelectKeyTab(e);
        break;
    case vk::Left:
    case vk::Right:
    case vk::Up:
    case vk::Down:
        ArrowKey(e, code);
        break;
    case vk::Numpad0:
        NumpadKey(e, code, vk::Escape, false);
        break;
    case vk::Numpad2:
        NumpadKey(e, code, vk::Down, true);
        break;
    case vk::Numpad4:
        NumpadKey(e, code, vk::Left, true);
        break;
    case vk::Numpad6:
        NumpadKey(e, code, vk::Right, true);
        break;
    case vk::Numpad8:
        NumpadKey(e, code, vk::Up, true);
        break;
    default:
        SelectBoundKey(e, code);
        break;
    }
}

void SelectMoveTo(Engine& e, int index) {
    ChoiceState& t = e.choices;
    // A link to the choice itself is thus no move, and nothing is redrawn.
    if (index == t.current)
        return;
    // A link outside the table leaves the selection where it was, so a link of -1 acts as a dead
    // end, though it is logged.
    if (index < 0 || index >= Count(e)) {
        ReportOnce(e, kLogChoiceRange, [&] {
            return "choice link " + std::to_string(index) + " is outside the table";
        });
        return;
    }
    if (t.selectState != 0)
        DrawChoice(e, t.current, ChoiceImage::Normal);
    t.current = index;
    DrawChoice(e, index, ChoiceImage::Hover);
    // State 2 also marks a choice reached by keys, even though it shows the hover image.
    t.selectState = 2;
}

void SelectKeyTab(Engine& e) {
    ChoiceState& t = e.choices;
    // The high bit of the returned value means that Shift is down now.
    const bool backward = (e.host.GetAsyncKeyState(vk::Shift) & 0x8000) != 0;
    const int target = TabTarget(e, backward);
    if (target < 0)
        return;
    // The target can be the current choice, as in a table of one; it is then only drawn again.
    if (t.selectState != 0 && target != t.current)
        DrawChoice(e, t.current, ChoiceImage::Normal);
    t.current = target;
    DrawChoice(e, target, ChoiceImage::Hover);
    t.selectState = 2;
}

// The arrow moves and Tab have no hooks of their own and are reached through SelectNavigationKey.
void InstallChoiceHooks(Engine& e) {
    SubsystemHooks& h = e.hooks;
    h.SetChoiceSurfaceBits = &SetChoiceSurfaceBits;
    h.AllocChoiceSurfaces = &AllocChoiceSurfaces;
    h.SelectEnterDown = &SelectEnterDown;
    h.SelectEnterUp = &SelectEnterUp;
    h.SelectNavigationKey = &SelectNavigationKey;
    h.IsKeyBound = &IsKeyBound;
    h.SelectBoundKey = &SelectBoundKey;
    h.SelectPress = &SelectPress;
    h.SelectRelease = &SelectRelease;
    h.SelectRButton = &SelectRButton;
    h.SelectMButton = &SelectMButton;
    h.SelectHover = &SelectHover;
}

} // namespace korva
