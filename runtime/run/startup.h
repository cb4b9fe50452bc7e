// Process entry, the worker threads and the single exit sequence.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/control/message_box.h"
#include "runtime/screen/screen_tap.h"

struct str_desc;

// What the window (or another front end) does for the runtime: every
// callback a front end gives, installed once by runtime_main. The host
// owns the process's first thread from start-up step 12 on.
struct display_host {
  const char* name;
  // Creates the window, registers its callbacks and runs the event loop on
  // the calling (first) thread. Does not return while the process runs; a
  // host that cannot show its display mode ends the process with code 1.
  void (*run)(int argc, char** argv);
  // True when the host shows pixels: only then does the screen update
  // render the displayed page into canvases. Other hosts read the
  // page's cells and cursor themselves.
  bool draws_pixels;
  // Runs last before the process exits, on the exiting thread, with the
  // exit code the runtime chose; returns the code to exit with. May be null.
  int (*before_exit)(int code);
  // For a host that does not draw pixels: called on the main-loop thread
  // where the screen update would run, so that the host can look at the
  // page then instead of polling it. Must not block. May be null.
  void (*screen_tick)() = nullptr;
  // Shows a message box and returns the button pressed (message_box.h);
  // called on the thread that raised the box. Null: a box answers No (Yes/No
  // boxes) or OK by itself.
  dialog_provider dialog = nullptr;
  // Whether boxes are also written to standard error, asked once at
  // installation. Null: they are.
  bool (*log_dialogs)() = nullptr;
  // A copy of what the program prints, for a transcript. Null: none.
  const screen_tap* tap = nullptr;
  // Called on the main-loop thread after the screen update publishes a
  // render, so the host can sleep until there is something to show. Must
  // not block. Null: none.
  void (*render_published)() = nullptr;
};

// Installs the host's callbacks in the areas that call them (boxes, their
// copy on standard error, the transcript, the screen update). runtime_main
// does this first; nullptr installs nothing.
void host_install(const display_host* host);

struct startup_state {
  str_desc* start_directory = nullptr;  // current directory when the process started
  str_desc* exe_directory = nullptr;    // the executable's folder, made the working directory
  str_desc* command_line = nullptr;     // arguments 1..n joined by one space
  int argc = 0;
  char** argv = nullptr;
  uint32_t clock_base = 0;          // clock reading when the current wall-clock second began
  uint32_t midnight_offset_ms = 0;  // ms since local midnight at that second
};
extern startup_state g_startup;

using program_body = void (*)();

// Runs start-up steps 1 to 13: tables, low memory, shared strings, folders,
// command line, clock base, keyboard state, text screen, the program, timer
// and main-loop threads, then the host. With host == nullptr the first
// thread just waits; the process ends through the exit sequence.
[[noreturn]] void runtime_main(int argc, char** argv, program_body program,
                               const display_host* host);

// Start-up steps 1 to 10 without threads or host (tests use this too).
void runtime_init(int argc, char** argv);

// The main-loop thread's exit sequence: stop, wait for the workers to park
// (a bounded wait: a program thread held in a box or a system call does not
// keep the process alive), close all files, exit 0.
[[noreturn]] void exit_sequence();

// Every end of the process: the host's last word, then exit with `code`.
[[noreturn]] void process_exit(int code);

// Installed by the main-loop thread's iteration: hooks other areas provide.
void main_loop_iteration(uint32_t& phase);
