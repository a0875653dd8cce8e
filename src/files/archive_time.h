// The conversions between the times members carry (FAT date and time, local
// time), the eight-part time records scripts see, and file times.
#pragma once

#include "files/file_time.h"
#include "platform/file_namespace.h"

#include <cstdint>
#include <optional>

namespace korva {

// The FAT date and time as a time record, day of week included; none when
// they name no real moment (month 0, 30 February, hour 24...).
std::optional<SystemTime> DosDateTimeToSystemTime(std::uint16_t date, std::uint16_t time);

// A record taken as local time, as a UTC file time; none when it names no
// real moment. The day of week is not read.
std::optional<FileTime> LocalSystemTimeToFileTime(const SystemTime& local);

} // namespace korva
