// The host's wait ends on a key, or on a wake-up written to an eventfd by
// the main loop (the page changed), the program thread (a box), the exit
// path or the SIGWINCH handler (chained after the one ncurses installs).
#include "hosts/terminal/terminal_wake.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/run/host_api.h"

namespace {

std::atomic<int> g_fd{-1};
struct sigaction g_curses_winch {};  // the handler ncurses installed

void on_winch(int signal_number, siginfo_t* info, void* context) {
  if (g_curses_winch.sa_flags & SA_SIGINFO) {
    if (g_curses_winch.sa_sigaction) g_curses_winch.sa_sigaction(signal_number, info, context);
  } else if (g_curses_winch.sa_handler != SIG_DFL && g_curses_winch.sa_handler != SIG_IGN) {
    g_curses_winch.sa_handler(signal_number);
  }
  terminal_wake();
}

// The page as the last tick saw it (main-loop thread only).
struct page_seen {
  std::vector<uint8_t> cells;
  std::vector<uint8_t> now;
  int cursor_row = -1, cursor_column = -1, visible = -1;
};
page_seen g_seen;

}  // namespace

void terminal_wake_start() {
  g_fd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  struct sigaction ours {};
  ours.sa_sigaction = on_winch;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGWINCH, &ours, &g_curses_winch);
}

void terminal_wake() {
  const int fd = g_fd.load();
  if (fd < 0) return;
  const uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

int terminal_wake_fd() { return g_fd.load(); }

void terminal_wake_clear() {
  const int fd = g_fd.load();
  if (fd < 0) return;
  uint64_t count = 0;
  ssize_t ignored = read(fd, &count, sizeof count);
  (void)ignored;
}

void terminal_wake_on_page_change() {
  const text_page* page = display_page;
  const uint32_t count = uint32_t(page->columns) * page->rows;
  page_seen& seen = g_seen;
  seen.now.resize(2 * size_t(count));
  page_cells_read(page, seen.now.data(), count);
  const int visible = page->cursor_visible.load();
  const int row = page->cursor_row.load(), column = page->cursor_column.load();
  if (seen.now == seen.cells && visible == seen.visible && row == seen.cursor_row &&
      column == seen.cursor_column)
    return;
  seen.cells.swap(seen.now);
  seen.visible = visible;
  seen.cursor_row = row;
  seen.cursor_column = column;
  terminal_wake();
}
