// The gauge panel's state: every position in pixels of the 413-pixel bar.
#pragma once

namespace korva {

struct GaugeState {
    int hidden = -1; // 0 shows the panel
    int animate = 0; // non-zero: every engine tick draws and advances it
    int target = -1; // the surface that receives the panel; -1 none yet
    int levelCurrent = 0, levelTarget = 0;
    int split = 0;
    int knobCurrent = 0, knobTarget = 0;
    int pointerCurrent = 0, pointerTarget = 0;
    int marker = 0;
    int blinkPhase = 0;
    int introStep = 0;
    int frame = 0;
};

} // namespace korva
