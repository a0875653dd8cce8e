// Image plug-ins: native modules named "*.spi" in the program's folder that
// turn a file of their own format into a DIB, which DrawDibTo24 draws. They
// are loaded only when a script asks for the scan, and unloaded by the next
// scan and at shutdown. KORVA only.
#pragma once

#include "graphics/image_records.h"

#include <string>

namespace korva {

struct Engine;

// Replaces the list by the modules found now that export the needed
// functions, in the order the folder listing gives them.
void LoadImagePlugins(Engine& e);
// Unloads every plug-in; the list is empty afterwards.
void FreeImagePlugins(Engine& e);

// The file through the first plug-in whose IsSupported takes it, drawn with
// DrawDibTo24 at the placement's x, y; w, h set. No plug-in takes it: the box
// name + " をロードすることは出来ません(命令:loadgrph)" and 0; no picture
// delivered, or blocks shorter than their header says: 0.
int LoadImageViaPlugin(Engine& e, const std::string& name, int slot, int key, int posMode,
                       ImagePlacement& placement);

} // namespace korva
