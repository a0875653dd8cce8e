// Choice menus: text choices rendered into the three choice surfaces, image
// choices with their own source rectangles, region choices drawn by draw
// lists; the key bindings that end a menu; and the handlers the window
// procedures call while a menu waits (wait mode 9).
#pragma once

#include "graphics/surface.h"
#include "text/choice_records.h"

#include <array>
#include <cstdint>
#include <string>

namespace korva {

struct Engine;

// Building.
void ClearChoices(Engine& e);
void AddTextChoice(Engine& e, std::int32_t value, std::string text);
// value, tab order, x, y, w, h, then the normal, hover and pressed source
// surface, x and y.
void AddImageChoice(Engine& e, const std::array<std::int32_t, 15>& values);
void SetChoiceLinks(Engine& e, int i, int up, int down, int left, int right);
void SetChoiceCursorPos(Engine& e, int i, int x, int y);
void SetChoiceCursorWarp(Engine& e, int flag);
void SetChoiceSurfaceBits(Engine& e, int bits);
int AllocChoiceSurfaces(Engine& e, int width, int height);

// Key bindings, by virtual-key code (the mouse buttons at 1, 2 and 4).
void ClearKeyBindings(Engine& e);
void ResetKeyBindings(Engine& e);
void BindCancelKeys(Engine& e, int enabled, std::int32_t value);
void BindOkKeys(Engine& e, int enabled, std::int32_t value);
// The selectors 0 to 35 of the key commands; any other does nothing.
void BindKey(Engine& e, int selector, int enabled, std::int32_t value);
// The virtual key of a selector, or -1 for a selector that names none.
int KeyOfSelector(int selector);
void BindVirtualKey(Engine& e, int code, int enabled, std::int32_t value);
int IsKeyBound(Engine& e, int code);

// Running and reading. Select: 1 shown (or nothing to do), 0 when a choice
// surface cannot be made.
int Select(Engine& e, std::int32_t resultVar, std::int32_t flags, const ColorTable& colors,
           int menuSurface, int x, int y, int w, int h);
void MeasureChoices(Engine& e, int& w, int& h);
int HitTestChoice(Engine& e, int entry, int x, int y);
std::int32_t GetSelectedChoiceValue(const Engine& e);
int GetSelectedChoice(const Engine& e);
int GetChoiceCount(const Engine& e);
// Entry i of the table (its text, its rectangle), or nullptr (logged once,
// naming `what`) outside the choices added.
const ChoiceEntry* ChoiceAt(Engine& e, std::int64_t i, const char* what);
// True when the menu can end: an enabled choice or a key bound.
bool MenuHasWayOut(const Engine& e);

// The handlers of wait mode 9.
void SelectHover(Engine& e, int surface, int x, int y);
void SelectPress(Engine& e, int surface, int x, int y);
void SelectRelease(Engine& e, int surface, int x, int y);
void SelectRButton(Engine& e);
void SelectMButton(Engine& e);
void SelectBoundKey(Engine& e, int code);
void SelectEnterDown(Engine& e);
void SelectEnterUp(Engine& e);
// Tab, the arrows and numeric-pad 0, 2, 4, 6, 8.
void SelectNavigationKey(Engine& e, int code);
void SelectMoveTo(Engine& e, int index);
void SelectKeyTab(Engine& e);

// Icon data: zero-filled words; 1 done, 0 when memory ran out and the user
// cancelled.
int IconAlloc(Engine& e, std::int64_t bytes);
void IconFree(Engine& e);

void InstallChoiceHooks(Engine& e);

} // namespace korva
