// Process start-up, the program, timer and main-loop threads, and the single
// exit sequence through which every orderly end of the process passes.
//
// Sections: start-up steps; the program thread; the timer thread; the
// main-loop thread; the exit sequence.
#include "runtime/run/startup.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/plat_process.h"
#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/hooks.h"
#include "runtime/control/message_box.h"
#include "runtime/control/wake.h"
#include "runtime/display/canvas.h"
#include "runtime/display/glyph.h"
#include "runtime/screen/palette.h"
#include "runtime/files/file_table.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_tap.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"

startup_state g_startup;

namespace {

program_body g_program = nullptr;
std::atomic<const display_host*> g_host{nullptr};

// How long the exit sequence waits for the program thread to park.
constexpr uint32_t park_wait_ms = 3000;

str_desc* permanent_copy(const std::string& text) {
  str_desc* s = str_new(0, false);
  str_desc* src = str_from_chars(text.data(), static_cast<uint32_t>(text.size()));
  return str_assign(s, src);
}

// The folder of a path: cut at the last backslash, slash or colon; a colon
// stays (a bare drive keeps it).
std::string folder_of(const std::string& path) {
  size_t at = path.find_last_of("\\/:");
  if (at == std::string::npos) return path;
  if (path[at] == ':') return path.substr(0, at + 1);
  if (at == 0) return path.substr(0, 1);  // the root folder
  return path.substr(0, at);
}

std::string join_arguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// The clock base is the clock reading when the current wall-clock second
// began, and the midnight offset that second's time of day: the clock is
// read once, and the milliseconds already gone in this second are taken off.
void take_clock_base() {
  int64_t second = 0;
  uint32_t into_second = 0;
  const uint32_t now = plat_clock_ms();
  if (!plat_wall_time(second, into_second)) {
    second = 0;
    into_second = 0;
  }
  g_startup.clock_base = now - into_second;
  int hour = 0, minute = 0, sec = 0;
  g_startup.midnight_offset_ms =
      plat_local_time(second, hour, minute, sec)
          ? static_cast<uint32_t>((hour * 3600 + minute * 60 + sec) * 1000)
          : 0;
}

// SIGINT, SIGTERM and SIGHUP ask for the end as the close button does.
void on_stop_signal(int signal_number) {
  g_flags.stop_signal.store(signal_number);
  request_close(2);
}

// A chained start carries a tag and the name of a state file at the end of
// the command line; without the tag nothing happens.
void check_chained_start() {
  str_desc* line = g_startup.command_line;
  const int32_t length = line->length;
  static const char tag[] = "(unique-tag:=/@*$+-)chain";
  if (length < 32) return;
  const char* chars = reinterpret_cast<const char*>(line->chars);
  if (std::memcmp(chars + length - 4, ".tmp", 4) != 0) return;
  if (std::memcmp(chars + length - 32, tag, 25) != 0) return;
  std::string state_file(chars + length - 12, 12);
  std::string directory;
  if (plat_read_file(state_file, directory)) {
    while (!directory.empty() && (directory.back() == '\n' || directory.back() == '\r'))
      directory.pop_back();
    if (!directory.empty()) plat_chdir(directory);
    plat_remove_file(state_file);
  }
  const int32_t kept = length >= 33 ? length - 33 : 0;
  str_assign(line, str_left(line, kept));
}

void on_floating_point_exception() { raise_error(11); }

void program_thread() {
  control_mark_program_thread();
  plat_fpu_extended_precision();
  plat_on_fpe(on_floating_point_exception);
  check_chained_start();
  try {
    g_program();
  } catch (const std::bad_alloc&) {
    raise_error(512);  // out of memory wherever it happened: the critical error ends the run
  }
  stop_program_thread();
}

// The ON TIMER table would be walked here every millisecond while a timer
// is armed. This program arms none, so the thread sleeps until the stop
// request wakes it instead of waking a thousand times a second for nothing.
void timer_thread() {
  wake_wait_until(g_wake_flags, [] { return g_flags.stop_requested.load() != 0; });
  g_flags.threads_done.fetch_or(2);
  wake_notify(g_wake_main);
}

void store_tick_count() {
  uint32_t t = plat_clock_ms() - g_startup.clock_base + g_startup.midnight_offset_ms;
  t %= 86400000u;
  t = static_cast<uint32_t>(static_cast<double>(t) * 0.0182);
  lowmem_store(lowmem_tick_count, static_cast<uint8_t>(t));
  lowmem_store(lowmem_tick_count + 1, static_cast<uint8_t>(t >> 8));
  lowmem_store(lowmem_tick_count + 2, static_cast<uint8_t>(t >> 16));
}

[[noreturn]] void main_loop_thread() {
  uint32_t phase = 0;
  for (;;) main_loop_iteration(phase);
}

}  // namespace

void main_loop_iteration(uint32_t& phase) {
  const uint64_t seen = wake_seen(g_wake_main);
  if (g_flags.close_request.load() != 0) exit_sequence();
  store_tick_count();
  // Every 16 ms, or at once when the end is asked for or a close requested.
  wake_wait(g_wake_main, seen, wake_limit_ms(16));
  if (g_flags.close_request.load() != 0) exit_sequence();
  if (g_flags.end_requested.load()) exit_sequence();
  phase ^= 1;
  if (phase == 1) {
    const display_host* host = g_host.load();
    if (host == nullptr || host->draws_pixels)
      screen_update();
    else if (host->screen_tick)
      host->screen_tick();
    g_canvases.update_count.fetch_add(1);
  } else {
    sync_lock_keys();
  }
}

void exit_sequence() {
  g_flags.stop_requested.store(1);
  wake_notify(g_wake_flags);
  g_flags.event_pending.store(1);
  wake_notify(g_wake_keys);  // INPUT and the end prompt see the stop at once
  const uint32_t started = plat_clock_ms();
  for (;;) {
    const uint64_t seen = wake_seen(g_wake_main);
    const uint32_t waited_ms = plat_clock_ms() - started;
    if (g_flags.threads_done.load() == 3 || waited_ms >= park_wait_ms) break;
    wake_wait(g_wake_main, seen, park_wait_ms - waited_ms);
  }
  // The program thread is parked (or held where it cannot act, such as an
  // open box); an error it left pending (a No answer in the error dialog)
  // must not keep CLOSE from closing the files.
  g_error.error_pending = 0;
  file_close(0, 0);
  process_exit(0);
}

void process_exit(int code) {
  // Outputs closed beside the run have their names on disk before the run
  // reports how it went.
  file_settle();
  message_box_log_flush();  // the count of boxes alike since the last group ended
  if (const display_host* host = g_host.load(); host && host->before_exit)
    code = host->before_exit(code);
  plat_exit(code);
}

void runtime_init(int argc, char** argv) {
  // What control calls above itself: the files go to disk before the user
  // is asked anything, and the process ends here. The calling thread plays
  // the program thread until the program thread starts (tests).
  control_on_user_wait(file_flush_all);
  control_set_end_process(process_exit);
  control_mark_program_thread();
  // 1-2: tables, canvases, static block, low memory.
  canvases_reset();
  lowmem_reset();
  // 3: the string store with its two shared low-memory strings.
  strings_init();
  // 4: folders.
  g_startup.start_directory = permanent_copy(plat_current_dir());
  std::string exe = plat_exe_path();
  if (!exe.empty()) plat_chdir(folder_of(exe));
  g_startup.exe_directory = permanent_copy(plat_current_dir());
  // 5: the command line.
  g_startup.command_line = permanent_copy(join_arguments(argc, argv));
  g_startup.argc = argc;
  g_startup.argv = argv;
  // 6: the clock base.
  take_clock_base();
  // 7: keyboard state and the empty key queue.
  keyboard_reset();
  keyboard_init_state();
  fullscreen_reset();
  keyboard_set_alt_enter(fullscreen_advance);
  // 8: colour and font tables, before any thread can draw with them.
  palette_load();
  glyph_load();
  // 9: the text screen.
  text_screen_init();
}

void host_install(const display_host* host) {
  if (!host) return;
  message_box_set_provider(host->dialog);
  message_box_set_log(host->log_dialogs ? host->log_dialogs() : true);
  screen_tap_set(host->tap);
  render_set_published_hook(host->render_published);
}

void runtime_main(int argc, char** argv, program_body program, const display_host* host) {
  host_install(host);
  runtime_init(argc, argv);
  g_program = program;
  g_host.store(host);
  control_clear_program_thread();  // the program thread marks itself
  plat_on_stop_signals(on_stop_signal);
  // 11: the worker threads, in order.
  if (!plat_thread_start(program_thread) || !plat_thread_start(timer_thread) ||
      !plat_thread_start([] { main_loop_thread(); })) {
    process_exit(1);
  }
  // 12-13: the window and its event loop on this thread.
  if (host && host->run) host->run(argc, argv);
  for (;;) plat_sleep_ms(1000);
}
