// The check after a statement of a program body: check_events, which
// reports a pending error, holds a paused program and parks the thread at
// shutdown, and the counted loop (FOR ... NEXT). The statement frame that
// calls them after every statement frees the statement's string
// temporaries too, so it stands above the string store
// (runtime/strings/str_frame.h).
#pragma once
#include <cstdint>

#include "runtime/control/error.h"
#include "runtime/control/flags.h"

// Program thread only. Clears event_pending, waits while paused, parks on
// stop, reports a pending error with `line`, then fires armed events.
void check_events(uint32_t line);

// Fires armed ON KEY / ON TIMER events; nothing is ever armed here.
void dispatch_events();

struct statement_frame;  // runtime/strings/str_frame.h

// FOR var = start TO end STEP step ... NEXT. Limits are 64-bit; the variable
// is 32-bit and the test compares the unreduced 64-bit sum. An error raised
// while the limits were evaluated skips the first test: the body runs once.
class counted_loop {
 public:
  counted_loop(statement_frame& frame, uint32_t line, int32_t& var, int64_t start, int64_t end,
               int64_t step);
  bool pass();  // the test before every pass, then the event check
  void next();  // NEXT

 private:
  uint32_t line_;
  int32_t& var_;
  int64_t current_;
  int64_t end_;
  int64_t step_;
  bool skip_test_;
};
