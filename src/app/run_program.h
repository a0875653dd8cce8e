// What both mains share: the host chosen from the environment, the drive
// table, the program's own path, and one run of the engine.
#pragma once

#include "core/program_profile.h"

namespace korva {

int RunProgram(const ProgramProfile& profile, int argc, char** argv);

} // namespace korva
