/*
 * Implements counted wake-ups: each signal's notice count changes only under its mutex. A waiter
 * takes the count first and then sleeps until the count differs or the limit passes. Counting
 * notices instead of using a flag keeps a notify that lands between those two steps from being
 * lost.
 */
#include "runtime/control/wake.h"

#include <chrono>
#include <cstdlib>

wake_signal& g_wake_keys = *new wake_signal;
wake_signal& g_wake_main = *new wake_signal;
wake_signal& g_wake_room = *new wake_signal;
wake_signal& g_wake_flags = *new wake_signal;

uint64_t wake_seen(wake_signal& w) {
  std::lock_guard<std::mutex> hold(w.lock);
  return w.notices;
}

bool wake_wait(wake_signal& w, uint64_t seen, uint32_t limit_ms) {
  std::unique_lock<std::mutex> hold(w.lock);
  // The predicate absorbs spurious wake-ups, and the result is true whenever the count moved, even
  // at the timeout.
  return w.changed.wait_for(hold, std::chrono::milliseconds(limit_ms),
                            [&] { return w.notices != seen; });
}

void wake_notify(wake_signal& w) {
  {
    std::lock_guard<std::mutex> hold(w.lock);
    ++w.notices;
  }
  // Notified after the unlock, so woken waiters need not block on the mutex.
  w.changed.notify_all();
}

uint32_t wake_limit_ms(uint32_t interval_ms) {
  // Read once, at the first call. An unset or non-numeric value gives 0, which keeps interval_ms;
  // "50" makes every limit 50 ms.
  static const uint32_t test_limit_ms = [] {
    const char* value = std::getenv("WCMERGE_TEST_POLL_MS");
    return value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : 0u;
  }();
  return test_limit_ms ? test_limit_ms : interval_ms;
}
