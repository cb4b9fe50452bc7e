// The statement frame: the small wrapper around every statement of a program
// body. It frees the statement's string temporaries and, when event_pending
// is set, calls check_events (runtime/control/frame.h) with the statement's
// line number, which reports a pending error, holds a paused program and
// parks the thread at shutdown.
//
// A program body reads like its listing:
//   frame.run(22, [&] { file_open(list_path, 3, 0, 0, 1, 0, 0); });
//   while (frame.holds(24, [&] { return ~file_eof(1); })) { ... }
//   for (counted_loop loop(frame, 66, row, 0, 1800, 1); loop.pass(); loop.next()) { ... }
#pragma once
#include <cstdint>

#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/frame.h"
#include "runtime/strings/str_temps.h"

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
