// The drawing and image commands: fills and copies (at once or as a timed
// dissolve), the copy patterns, and (image_commands.h) the image loads and
// BMP saving.
#pragma once

namespace korva {

struct Engine;

// Puts every drawing and image command into the opcode table, and _save_grph
// into its library; the library dispatchers must be in place first.
void FillDrawingCommands(Engine& e);

} // namespace korva
