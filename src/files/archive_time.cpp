/*
 * Turns FAT dates into time records and local time records into UTC file times. Both conversions
 * pass the same range check and give no value for a moment that does not exist. The second depends
 * on the process's time zone through mktime.
 */
#include "files/archive_time.h"

#include <ctime>

namespace korva {

namespace {

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The range of dates the system's time records accept.
bool IsRealMoment(const SystemTime& t) {
    // The month must be tested before DaysInMonth, which indexes its table with month - 1.
    return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour < 24 && t.minute < 60 && t.second < 60 &&
           t.milliseconds < 1000;
}

// 0 = Sunday (Sakamoto's method).
int DayOfWeek(int y, int m, int d) {
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day last. For 1 March
    // 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
    if (m < 3)
        --y;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

} // namespace

std::optional<SystemTime> DosDateTimeToSystemTime(std::uint16_t date, std::uint16_t time) {
    SystemTime t;
    // Date 0x5861 unpacks to 44, 3 and 1: 1 March 2024.
    t.year = static_cast<std::uint16_t>(1980 + (date >> 9));
    t.month = static_cast<std::uint16_t>(date >> 5 & 0x0F);
    t.day = static_cast<std::uint16_t>(date & 0x1F);
    t.hour = static_cast<std::uint16_t>(time >> 11);
    t.minute = static_cast<std::uint16_t>(time >> 5 & 0x3F);
    // Seconds are stored halved; a raw 30 or 31 gives 60 or 62, which the check below refuses.
    t.second = static_cast<std::uint16_t>((time & 0x1F) * 2);
    if (!IsRealMoment(t))
        return std::nullopt;
    t.dayOfWeek = static_cast<std::uint16_t>(DayOfWeek(t.year, t.month, t.day));
    return t;
}

std::optional<FileTime> LocalSystemTimeToFileTime(const SystemTime& local) {
    if (!IsRealMoment(local))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1; // the zone's own rule for that day
    tm.tm_wday = -1;  // set by a successful conversion, even one giving -1
    std::time_t seconds = std::mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1) && tm.tm_wday == -1)
        return std::nullopt;
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // File times count 100 ns ticks from 1601, so a millisecond is 10000 ticks.
    std::int64_t ticks =
        (static_cast<std::int64_t>(seconds) + kSecondsFrom1601To1970) * kTicksPerSecond +
        static_cast<std::int64_t>(local.milliseconds) * 10000;
    // In a zone ahead of UTC, the first hours of 1601 lie before tick 0.
    if (ticks < 0)
        return std::nullopt;
    return static_cast<FileTime>(ticks);
}

} // namespace korva
