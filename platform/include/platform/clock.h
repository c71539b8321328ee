// Wall-clock time, with a test seam that fixes it.
//
// When the environment variable QX_TEST_CLOCK holds a local time written as
// "YYYY-MM-DD HH:MM:SS.mmm", every function here answers that instant instead
// of the system clock. Being an environment variable, the seam reaches every
// module of the process and the processes it starts.
#pragma once

#include <cstdint>

namespace Platform {

constexpr const char* kFixedClockVariable = "QX_TEST_CLOCK";

struct LocalTime {
    int year = 0;         // four digits
    int month = 0;        // 1 to 12
    int day = 0;          // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // 0 to 999
    int weekday = 0;      // 0 for Sunday
};

// 100-ns ticks since 1970-01-01 00:00 UTC.
uint64_t SystemTimeTicks();

// The local time of a tick count from SystemTimeTicks.
LocalTime ToLocalTime(uint64_t ticks);

// The local time now, to the millisecond.
LocalTime LocalTimeNow();

}  // namespace Platform
