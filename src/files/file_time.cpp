/*
 * Converts a UTC count of 100-nanosecond ticks since 1601 to local calendar fields through the C
 * library's time_t, taking the milliseconds from the ticks because time_t holds whole seconds.
 */
#include "files/file_time.h"

#include <ctime>

namespace korva {

SystemTime FileTimeToLocalSystemTime(FileTime time) {
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // Clearing the top bit keeps the signed count from going negative, so the remainder used for
    // the milliseconds is never below zero.
    auto ticks = static_cast<std::int64_t>(time & 0x7FFFFFFFFFFFFFFFULL);
    std::time_t seconds =
        static_cast<std::time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
    std::tm local{};
    SystemTime st;
    if (::localtime_r(&seconds, &local) == nullptr)
        return st;
    st.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    st.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    st.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    st.day = static_cast<std::uint16_t>(local.tm_mday);
    st.hour = static_cast<std::uint16_t>(local.tm_hour);
    st.minute = static_cast<std::uint16_t>(local.tm_min);
    st.second = static_cast<std::uint16_t>(local.tm_sec);
    // A remainder of 1234567 ticks gives 123.
    st.milliseconds = static_cast<std::uint16_t>(ticks % kTicksPerSecond / 10000);
    return st;
}

} // namespace korva
