// Process-wide control flags shared by the program, timer, main-loop and
// display threads. Each flag has one writing side; a reader that waits for
// one sleeps on a wake-up (wake.h) that the writer notifies.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/control/program_state.h"

// What the program thread waits for a key in, for front ends that type.
enum key_wait_kind : uint8_t {
  key_wait_none = 0,
  key_wait_input = 1,   // the INPUT statement reads a line
  key_wait_end = 2,     // "Press any key to continue"
  key_wait_dialog = 3,  // a message box waits for its answer
};

struct control_flags {
  std::atomic<uint8_t> stop_requested{0};  // main-loop thread, once: every thread must stop
  std::atomic<uint32_t> event_pending{0};  // the frame must call check_events after the statement
  std::atomic<uint8_t> end_requested{0};   // the program asks to end: starts the exit sequence
  std::atomic<uint32_t> close_request{0};  // bit 1: the window's close button; bit 2: a stop signal
  std::atomic<uint32_t> threads_done{0};   // bit 1: program thread parked; bit 2: timer finished
  std::atomic<uint8_t> program_paused{0};  // set and cleared by the keyboard (Pause)
  std::atomic<uint8_t> key_wait{key_wait_none};  // program thread: what waits for a key now
  std::atomic<uint32_t> key_wait_count{
      0};  // program thread: changes of key_wait (g_wake_flags wakes who waits)
  std::atomic<uint32_t> inputs_begun{
      0};  // program thread: INPUT statements begun, each wanting a line
  std::atomic<int32_t> stop_signal{0};  // signal handler: the signal that asked to end, or 0
};

// The program thread marks a wait for a key (kind) or its end (none), and
// wakes whoever waits for key_wait_count to change.
void key_wait_set(key_wait_kind kind);
extern control_flags g_flags;

// Returns every flag to its start-up value (tests).
void flags_reset();

// The program asks to end (the end prompt's key, No in a box, Ctrl+Break,
// Alt+F4): sets end_requested and wakes the main loop.
void request_end();

// Parks the program thread for good: marks it done and sleeps until the
// exit sequence ends the process. Program thread only; never returns.
[[noreturn]] void stop_program_thread();
