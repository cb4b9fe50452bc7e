// Process-wide control flags shared by the program, timer, main-loop and
// display threads. Each flag has one writing side; readers poll with sleeps.
#pragma once
#include <atomic>
#include <cstdint>

struct control_flags {
  std::atomic<uint8_t> stop_requested{0};   // main-loop thread, once: every thread must stop
  std::atomic<uint32_t> event_pending{0};   // the frame must call check_events after the statement
  std::atomic<uint8_t> end_requested{0};    // the program asks to end: starts the exit sequence
  std::atomic<uint32_t> close_request{0};   // bit 1: the window's close button was pressed
  std::atomic<uint32_t> threads_done{0};    // bit 1: program thread parked; bit 2: timer finished
  std::atomic<uint8_t> program_paused{0};   // set and cleared by the keyboard (Pause)
};
extern control_flags g_flags;

// Returns every flag to its start-up value (tests).
void flags_reset();

// Parks the program thread for good: marks it done and sleeps until the
// exit sequence ends the process. Program thread only; never returns.
[[noreturn]] void stop_program_thread();
