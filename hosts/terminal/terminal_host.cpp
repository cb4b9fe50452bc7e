// The host's thread (the process's first) owns the terminal: it waits for a
// key or a wake-up (a changed page, a box, a resize, the end), hands keys to
// the runtime (or to an open box), serves boxes and writes what changed on
// the screen. Keys the key queue has no room for are kept and handed on as
// it drains (terminal_typeahead.h). Nothing else calls ncurses, except the
// exit path when the host's thread does not answer.
#include "hosts/terminal/terminal_host.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <string>

#include "hosts/terminal/terminal_dialog.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_screen.h"
#include "hosts/terminal/terminal_stderr.h"
#include "hosts/terminal/terminal_type.h"
#include "hosts/terminal/terminal_typeahead.h"
#include "hosts/terminal/terminal_wake.h"
#include "platform/plat_time.h"
#include "runtime/run/host_api.h"

namespace {

// The longest wait without a key or a wake-up: a safety net only, every
// change wakes the host itself.
constexpr int wait_limit_ms = 250;
// The wait while typed keys are kept for a full key queue: the program
// takes a key from it every few milliseconds while it reads an answer.
constexpr int typeahead_wait_ms = 10;
constexpr uint32_t restore_wait_ms = 500;  // the exit path's wait for the host's thread

std::atomic<bool> g_started{false};          // the terminal is in the program's mode
std::atomic<bool> g_end_asked{false};        // the process ends: give the terminal back
std::atomic<bool> g_restore_claimed{false};  // one thread gives it back
std::atomic<bool> g_restored{false};

// Gives the terminal back, then writes out what standard error kept
// meanwhile, so it lands on the terminal's own screen. Once: a second
// caller returns at once.
void restore() {
  if (g_restore_claimed.exchange(true)) return;
  if (g_started.load()) {
    curs_set(1);
    endwin();
    std::fflush(stdout);
  }
  terminal_stderr_release();
  g_restored.store(true);
}

// Reads one key; false when none came within the wait.
bool read_key(int wait_ms, uint32_t& key, bool& is_code) {
  timeout(wait_ms);
  wint_t c = 0;
  const int got = get_wch(&c);
  if (got == ERR) return false;
  key = static_cast<uint32_t>(c);
  is_code = got == KEY_CODE_YES;
  return true;
}

void handle_key(uint32_t key, bool is_code, bool& redraw) {
  if (is_code && key == static_cast<uint32_t>(KEY_RESIZE)) {
    redraw = true;
    return;
  }
  if (terminal_dialog_serve()) {
    terminal_dialog_key(key, is_code);
    redraw = true;  // the box may be gone: the screen comes back
    return;
  }
  bool alt = false;
  if (!is_code && key == 27) {
    // Esc followed at once by another key is Alt with that key.
    uint32_t next = 0;
    bool next_is_code = false;
    if (read_key(0, next, next_is_code)) {
      key = next;
      is_code = next_is_code;
      alt = true;
    }
  }
  terminal_typeahead_key(key, is_code, alt);
}

void run(int, char**) {
  std::setlocale(LC_CTYPE, "");  // wide characters; numbers keep the "C" locale
  set_escdelay(25);
  // newterm, unlike initscr, returns rather than ending the process; the
  // type was checked before the threads started, so this is a last resort.
  if (!newterm(nullptr, stdout, stdin)) {
    restore();
    std::fputs("wcmerge: the terminal cannot be set up; run wcmerge --script\n", stderr);
    process_exit(1);
  }
  g_started.store(true);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  terminal_wake_start();
  dialog_request_set_wake(terminal_wake);
  terminal_screen_start();
  bool redraw = false;
  bool input_gone = false;  // the terminal hung up: no key can come any more
  for (;;) {
    if (g_end_asked.load()) {
      restore();
      for (;;) plat_sleep_ms(1000);
    }
    const bool box_open = terminal_dialog_serve();
    uint32_t key = 0;
    bool is_code = false;
    // Keys ncurses has already read wait in its own buffer, not on the
    // descriptor: take those before sleeping.
    while (read_key(0, key, is_code)) handle_key(key, is_code, redraw);
    terminal_typeahead_feed();
    pollfd waits[2] = {{input_gone ? -1 : 0, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}};
    poll(waits, 2, terminal_typeahead_waiting() ? typeahead_wait_ms : wait_limit_ms);
    if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) input_gone = true;
    terminal_wake_clear();
    while (read_key(0, key, is_code)) handle_key(key, is_code, redraw);
    if (!box_open || !terminal_dialog_serve()) {
      terminal_screen_draw(redraw);
      redraw = false;
    }
  }
}

int before_exit(int code) {
  g_end_asked.store(true);
  terminal_wake();
  const uint32_t started = plat_clock_ms();
  while (!g_restored.load() && plat_clock_ms() - started < restore_wait_ms) plat_sleep_ms(5);
  if (!g_restored.load()) restore();
  return code;
}

// Whether the boxes' copies go to standard error, as terminal_host_prepare
// found it (read when the host is installed).
bool g_log_dialogs = true;
bool log_dialogs() { return g_log_dialogs; }

}  // namespace

bool terminal_host_prepare() {
  if (!isatty(0) || !isatty(1)) {
    std::fputs("wcmerge: --terminal needs a terminal on standard input and output\n", stderr);
    return false;
  }
  std::string why;
  if (!terminal_type_usable(why)) {
    std::fprintf(stderr, "wcmerge: %s; set TERM to the terminal's type, or run wcmerge --script\n",
                 why.c_str());
    return false;
  }
  // Standard error on the terminal would write over the screen: it is kept
  // until the screen is left. Should that fail, the boxes' copies are not
  // written at all.
  const bool stderr_on_terminal = isatty(2);
  const bool kept = stderr_on_terminal && terminal_stderr_keep();
  g_log_dialogs = kept || !stderr_on_terminal;
  return true;
}

const display_host terminal_host = {
    .name = "terminal",
    .run = run,
    .draws_pixels = false,
    .before_exit = before_exit,
    .screen_tick = terminal_wake_on_page_change,
    .dialog = terminal_dialog,
    .log_dialogs = log_dialogs,
};
