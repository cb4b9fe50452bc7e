/*
 * Time on Linux: the steady clocks count from a point taken at static initialization, the wall
 * clock comes from time and CLOCK_REALTIME, local time from localtime_r, and sleeping and yielding
 * from the standard library and the scheduler.
 */
#include "platform/plat_time.h"

#include <sched.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace {
// Taken during static initialization, so "since process start" means since this point.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();
}

uint32_t plat_clock_ms() {
  auto elapsed = std::chrono::steady_clock::now() - process_start;
  // The cast keeps the low 32 bits: the millisecond count wraps after about 49.7 days.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint32_t plat_clock_us() {
  auto elapsed = std::chrono::steady_clock::now() - process_start;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

bool plat_wall_seconds(int64_t& seconds) {
  time_t t = time(nullptr);
  if (t == static_cast<time_t>(-1)) return false;
  seconds = static_cast<int64_t>(t);
  return true;
}

bool plat_wall_time(int64_t& seconds, uint32_t& ms_into_second) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  seconds = static_cast<int64_t>(now.tv_sec);
  ms_into_second = static_cast<uint32_t>(now.tv_nsec / 1000000);
  return true;
}

bool plat_local_time(int64_t seconds, int& hour, int& minute, int& second) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local)) return false;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
  return true;
}

void plat_sleep_ms(uint32_t delay_ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
}

void plat_yield() { sched_yield(); }
