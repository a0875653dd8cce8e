// Sets the graphics entries of the subsystem hooks for both programs.
#pragma once

namespace korva {

struct Engine;

void InstallGraphicsHooks(Engine& e);

} // namespace korva
