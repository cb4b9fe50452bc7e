/*
 * Runs the check made after each program statement and steps FOR loops. check_events clears the
 * event flag and sleeps in 10 ms steps while paused or stopping. It then either reports a pending
 * error at the given line or fires events. counted_loop keeps a 64-bit running value beside the
 * caller's 32-bit variable: pass tests that value against the limit, and next adds the step.
 */
#include "runtime/control/frame.h"

#include "platform/plat_time.h"

void check_events(uint32_t line) {
  // Cleared before the wait, so an event raised while paused sets the flag again and is seen at
  // the next check.
  g_flags.event_pending.store(0, std::memory_order_release);
  while (g_flags.program_paused.load() || g_flags.stop_requested.load()) {
    // Checked inside the loop, so a stop requested while paused is acted on.
    if (g_flags.stop_requested.load()) stop_program_thread();
    plat_sleep_ms(10);
  }
  if (g_error.error_pending != 0) {
    g_error.error_line = line;
    g_error.error_include_line = 0;
    g_error.error_include_file = nullptr;
    dispatch_error();
    // A reported error skips dispatch_events for this check.
    return;
  }
  dispatch_events();
}

void dispatch_events() {}

counted_loop::counted_loop(statement_frame& frame, uint32_t line, int32_t& var, int64_t start,
                           int64_t end, int64_t step)
    : line_(line), var_(var), current_(start), end_(end), step_(step), skip_test_(false) {
  (void)frame;
  if (g_error.error_pending != 0) {
    skip_test_ = true;  // the variable is not assigned; the body runs once
    current_ = var;
  } else {
    var_ = static_cast<int32_t>(start);
  }
}

bool counted_loop::pass() {
  bool go;
  if (skip_test_) {
    skip_test_ = false;
    go = true;
  } else {
    // A step of 0 counts as upward. With step -2, current 4 and end 5, 4 >= 5 fails and the loop
    // ends.
    go = step_ >= 0 ? current_ <= end_ : current_ >= end_;
  }
  if (go && g_flags.event_pending.load(std::memory_order_acquire)) check_events(line_);
  return go;
}

void counted_loop::next() {
  // Starts from var_, so an assignment to the variable in the body counts. The 64-bit sum ends a
  // loop that runs past the 32-bit range: var 2147483647, step 1, end 2147483647 gives current_
  // 2147483648, which fails the test.
  current_ = static_cast<int64_t>(var_) + step_;
  var_ = static_cast<int32_t>(current_);
}
