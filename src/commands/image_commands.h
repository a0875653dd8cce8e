// The image commands: packed and BMP images into 8-bit surfaces, any
// picture into 24-bit surfaces, and a rectangle saved as a BMP file.
#pragma once

namespace korva {

struct Engine;

int CmdLoadGrph256(Engine& e);
int CmdLoadGrph256b(Engine& e);
int CmdLoadGrph16(Engine& e);
int CmdLoadGrph24b(Engine& e);
// _save_grph, sub-command 0 of save grph: entered past the sub-command word.
int CmdSaveGrph(Engine& e);
int GraphLoadGrph256To24(Engine& e);
int GraphLoadImagePlugins(Engine& e);

// Part of FillDrawingCommands.
void FillImageCommands(Engine& e);

} // namespace korva
