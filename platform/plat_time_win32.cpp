// Time on Windows: the steady clock of the C++ library (QueryPerformanceCounter
// underneath), the system time for the wall clock.
#include "platform/plat_time.h"

#include <windows.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {
// Set during static initialization; both clocks below count from it and wrap on their uint32_t
// cast, the milliseconds after about 49.7 days.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t unix_epoch_intervals = 116444736000000000LL;
}  // namespace

uint32_t plat_clock_ms() {
  auto elapsed = std::chrono::steady_clock::now() - process_start;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint32_t plat_clock_us() {
  auto elapsed = std::chrono::steady_clock::now() - process_start;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

bool plat_wall_time(int64_t& seconds, uint32_t& ms_into_second) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME holds a 64-bit count of 100-ns intervals in two 32-bit halves; joined and less the
  // 1970 offset, it is Unix time in 100-ns units.
  const int64_t intervals =
      (static_cast<int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) - unix_epoch_intervals;
  // A system time before 1970 is reported as unreadable.
  if (intervals < 0) return false;
  // Ten million intervals make a second and ten thousand a millisecond: 15,000,000 intervals give
  // 1 second and 500 ms into it.
  seconds = intervals / 10000000;
  ms_into_second = static_cast<uint32_t>(intervals % 10000000 / 10000);
  return true;
}

// Takes the same reading as plat_wall_time and drops the milliseconds.
bool plat_wall_seconds(int64_t& seconds) {
  uint32_t ms = 0;
  return plat_wall_time(seconds, ms);
}

bool plat_local_time(int64_t seconds, int& hour, int& minute, int& second) {
  const __time64_t t = static_cast<__time64_t>(seconds);
  struct tm local {};
  if (_localtime64_s(&local, &t) != 0) return false;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
  return true;
}

void plat_sleep_ms(uint32_t delay_ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
}

void plat_yield() { SwitchToThread(); }
