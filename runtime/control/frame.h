// The statement frame: the small wrapper around every statement of a program
// body. It frees the statement's temporaries and, when event_pending is set,
// calls check_events with the statement's line number, which reports a
// pending error, holds a paused program and parks the thread at shutdown.
//
// A program body reads like its listing:
//   frame.run(22, [&] { file_open(list_path, 3, 0, 0, 1, 0, 0); });
//   while (frame.holds(24, [&] { return ~file_eof(1); })) { ... }
//   for (counted_loop loop(frame, 66, row, 0, 1800, 1); loop.pass(); loop.next()) { ... }
#pragma once
#include <cstdint>

#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/strings/str_temps.h"

// Program thread only. Clears event_pending, waits while paused, parks on
// stop, reports a pending error with `line`, then fires armed events.
void check_events(uint32_t line);

// Fires armed ON KEY / ON TIMER events; nothing is ever armed here.
void dispatch_events();

struct statement_frame {
  uint32_t mark = 0;  // temp mark taken when the program body was entered

  statement_frame() : mark(str_temp_mark()) {}

  // Frame of a simple statement: run it, free its temporaries, check events.
  template <class Body>
  void run(uint32_t line, Body&& body) {
    body();
    end(line);
  }
  void end(uint32_t line) {
    str_free_temps(mark, 0);
    if (g_flags.event_pending.load(std::memory_order_acquire)) check_events(line);
  }

  // Frame of a condition (IF ... THEN, DO WHILE). The condition holds when
  // its value is non-zero or an error was raised while evaluating it.
  template <class Condition>
  bool holds(uint32_t line, Condition&& condition) {
    int32_t value = str_free_temps(mark, static_cast<int32_t>(condition()));
    if (value == 0 && g_error.error_pending == 0) return false;
    if (g_flags.event_pending.load(std::memory_order_acquire)) check_events(line);
    return true;
  }

  // Passing a numbered line label.
  void label(uint32_t line, double label_number) {
    g_error.last_line_label = label_number;
    if (g_flags.event_pending.load(std::memory_order_acquire)) check_events(line);
  }
};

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
