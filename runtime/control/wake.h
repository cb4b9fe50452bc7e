// Wake-ups for the threads that wait with a time limit: the program thread
// for a key (INPUT, the end prompt) and the main loop for the end of the
// run. Whoever changes what a thread waits for notifies its wake-up, so the
// waiter goes on at once; the limit (the poll interval the waiter always
// had) is only a safety net, and nothing on a run's path waits it out.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The wake-ups live until the process ends and are never destroyed: a
// thread parked for good may still notify one while the process exits.
struct wake_signal {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t notices = 0;  // wake_notify calls so far
};

// A keystroke was stored, or the process stops: INPUT and the end prompt.
extern wake_signal& g_wake_keys;
// The end was asked for, a close was requested, or a thread parked: the
// main loop and the exit sequence.
extern wake_signal& g_wake_main;
// A keystroke was taken from the queue: a front end that types more than
// the queue holds.
extern wake_signal& g_wake_room;
// What the program thread waits for changed (key_wait), or every thread
// must stop (stop_requested). std::atomic's wait is not used for these:
// where the system has no futex (Windows), GCC 12's library can lose its
// notification and leave the waiter asleep for good.
extern wake_signal& g_wake_flags;

// The notices so far: take it before checking what is waited for, then
// wait with it, so a notice in between is never missed.
uint64_t wake_seen(wake_signal& w);
// Sleeps until a notice after `seen` or until limit_ms has passed; true
// when a notice came. Any thread.
bool wake_wait(wake_signal& w, uint64_t seen, uint32_t limit_ms);
// Wakes every thread waiting on w. Any thread (not a signal handler).
void wake_notify(wake_signal& w);

// A waiter's time limit: `interval_ms`, or the setting
// WCMERGE_TEST_POLL_MS where a test has made every limit long, so that a
// run that waited one out would take that long.
uint32_t wake_limit_ms(uint32_t interval_ms);

// Waits until done() is true; whoever makes it true notifies w. The
// limit between checks is only a safety net.
template <typename Done>
void wake_wait_until(wake_signal& w, Done done) {
  for (;;) {
    const uint64_t seen = wake_seen(w);
    if (done()) return;
    wake_wait(w, seen, wake_limit_ms(1000));
  }
}
