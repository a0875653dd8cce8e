// Test-only opcodes in otherwise unused slots, so that a test script can call
// back into the test. Written with the assembler's .op form.
//   0x3F0 probe: calls the probe function with the engine
//   0x3F1 yield: returns 1 without a wait
//   0x3F2 T command, T directory: stores the run-at-exit command and ends
//   0x3F3 V flag: RunWithoutYield = flag
//   0x3F4 T name [R res]: succeeds when the file is found; Retry/Cancel
//         without res, res = 0 or 1 with it
#pragma once

#include "core/program_profile.h"

#include <functional>

namespace korva::test {

extern std::function<void(Engine&)> gProbe;

// KORVA's or PELTAN's profile with the test opcodes added.
const ProgramProfile& KorvaTestProfile();
const ProgramProfile& PeltanTestProfile();

} // namespace korva::test
