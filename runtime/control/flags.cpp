/*
 * Holds the process-wide control flags and the calls that change them. Each change another thread
 * may sleep on is followed by a notify: g_wake_main for end, close and a parked program thread,
 * g_wake_flags for key waits. stop_program_thread uses both: it marks the thread parked, wakes the
 * main loop, then sleeps until stop_requested is set.
 */
#include "runtime/control/flags.h"

#include "platform/plat_time.h"
#include "runtime/control/hooks.h"
#include "runtime/control/wake.h"

control_flags g_flags;

void flags_reset() {
  g_flags.stop_requested.store(0);
  g_flags.event_pending.store(0);
  g_flags.end_requested.store(0);
  g_flags.close_request.store(0);
  g_flags.threads_done.store(0);
  g_flags.program_paused.store(0);
  g_flags.key_wait.store(key_wait_none);
  g_flags.key_wait_count.store(0);
  g_flags.inputs_begun.store(0);
  g_flags.stop_signal.store(0);
}

void key_wait_set(key_wait_kind kind) {
  // What the program wrote is on disk before it waits for the user (the
  // program thread's files; a box on another thread leaves them alone).
  if (kind != key_wait_none) control_before_user_waits();
  g_flags.key_wait.store(kind);
  // The count rises on every call, even for the same kind, so a waiter holding an earlier count
  // sees each change.
  g_flags.key_wait_count.fetch_add(1);
  wake_notify(g_wake_flags);
}

void request_end() {
  g_flags.end_requested.store(1, std::memory_order_release);
  wake_notify(g_wake_main);
}

void request_close(uint32_t bit) {
  // fetch_or keeps bits already set, so a close button and a stop signal both stay recorded.
  g_flags.close_request.fetch_or(bit);
  wake_notify(g_wake_main);
}

bool program_stopping() { return g_flags.stop_requested.load() != 0; }

bool program_paused() { return g_flags.program_paused.load() != 0; }

bool program_waits_at_end() { return g_flags.key_wait.load() == key_wait_end; }

uint32_t key_wait_changes() { return g_flags.key_wait_count.load(); }

void key_wait_changes_await(uint32_t seen) {
  wake_wait_until(g_wake_flags, [&] { return g_flags.key_wait_count.load() != seen; });
}

uint32_t inputs_begun() { return g_flags.inputs_begun.load(); }

int32_t stop_signal_received() { return g_flags.stop_signal.load(); }

void stop_program_thread() {
  g_flags.threads_done.fetch_or(1);
  wake_notify(g_wake_main);  // the exit sequence may be waiting for this
  wake_wait_until(g_wake_flags, [] { return g_flags.stop_requested.load() != 0; });
  // After stop_requested the thread only sleeps, leaving the exit sequence to end the process.
  for (;;) plat_sleep_ms(1000);
}
