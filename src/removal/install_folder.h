// Where the removal program may work: the installation the game's App Paths
// value names, and only when that is a real folder on a mapped drive that
// holds the removal program itself.
#pragma once

#include <string>

namespace korva {

struct Engine;

// Whether `folder` (a Windows path, as read from the registry) names the
// installation the program runs from: an existing folder on a mapped drive,
// not a drive's root, the program's own folder or one above it.
bool InstallFolderHoldsProgram(Engine& e, const std::string& folder);

} // namespace korva
