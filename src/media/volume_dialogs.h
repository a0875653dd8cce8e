// The volume settings dialog (a slider, a route list and a restore box per
// channel; every change takes effect at once) and the CD-ROM drive count
// dialog of the drive-internal CD route.
#pragma once

namespace korva {

struct Engine;

// Runs the volume settings dialog modally, owned by the slice window.
void RunVolumeDialog(Engine& e);
// The number of CD-ROM drives the player names: 0 to 7 (0 after Cancel).
int RunCdDriveCountDialog(Engine& e);

} // namespace korva
