// Time: a steady millisecond clock since process start, wall-clock seconds,
// local time, sleeping and yielding.
#pragma once
#include <cstdint>

// Milliseconds since the process started, from a steady clock (not CPU time).
uint32_t plat_clock_ms();
// Microseconds since the process started, from the same clock (wraps after
// about 71 minutes: compare differences only).
uint32_t plat_clock_us();
// Wall-clock time in whole seconds; false when it cannot be read.
bool plat_wall_seconds(int64_t& seconds);
// Wall-clock time in whole seconds and the milliseconds since that second
// began; false when it cannot be read.
bool plat_wall_time(int64_t& seconds, uint32_t& ms_into_second);
// Local hour, minute and second of a wall-clock time; false on failure.
bool plat_local_time(int64_t seconds, int& hour, int& minute, int& second);
void plat_sleep_ms(uint32_t delay_ms);
// Gives up the rest of the time slice.
void plat_yield();
