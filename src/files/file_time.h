// File times as the scripts see them: local time in the eight parts of the
// system's time record.
#pragma once

#include "platform/file_namespace.h"

#include <cstdint>

namespace korva {

struct SystemTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// The UTC file time in the host's local time zone (all zeros when the host
// cannot convert it).
SystemTime FileTimeToLocalSystemTime(FileTime time);

} // namespace korva
