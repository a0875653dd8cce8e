// The one metered copy's record: both files, the chunk buffer, the progress
// and where the bar is drawn.
#pragma once

#include "platform/file_namespace.h"
#include "platform/host_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

struct CopyMeterState {
    CopyMeterState() = default;
    CopyMeterState(const CopyMeterState&) = delete;
    CopyMeterState& operator=(const CopyMeterState&) = delete;
    // A copy abandoned unfinished (the program ended meanwhile) never takes
    // the destination's name.
    ~CopyMeterState() { destination.Discard(); }

    HostFile source;
    // Written under a temporary name: only a whole copy takes the
    // destination's name, so a failed copy leaves no half file.
    ReplacementFile destination;
    std::vector<std::uint8_t> chunk;
    std::int32_t chunkSize = 0;
    std::int32_t total = 0;
    std::int32_t remaining = 0;
    std::string sourceName, destinationName;
    std::string destinationTarget; // the Windows path the write rule chose
    int barSurface = 0, barX = 0, barY = 0, fullWidth = 0, height = 0;
    int targetSurface = 0, targetX = 0, targetY = 0;
};

} // namespace korva
