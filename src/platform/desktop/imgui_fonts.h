// The Japanese face of the boxes and dialogs: IPA Gothic, found through
// fontconfig, read once and shared by every box's font atlas.
#pragma once

#include <imgui.h>

#include <string>

namespace korva {

// The pixel size of box and dialog text, as the system's dialog font.
constexpr float kBoxFontPixels = 16.0f;

// Adds the face to the atlas with the Japanese glyph ranges plus every
// character of `utf8Text`, so that the box's own text never lacks a glyph.
// `ranges` must stay alive until the atlas is built. Falls back to Dear
// ImGui's own font (Latin only) when no Japanese face is installed.
ImFont* AddJapaneseFont(ImFontAtlas& atlas, const std::string& utf8Text, ImVector<ImWchar>& ranges);

} // namespace korva
