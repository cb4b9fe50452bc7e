// The terminal front end is written for Linux terminals (ncurses); on
// Windows, --terminal says so and ends with the usage status.
#include <cstdio>

#include "hosts/terminal/terminal_host.h"
#include "platform/plat_process.h"

bool terminal_host_prepare() {
  std::fputs(
      "wcmerge: --terminal is a Linux front end; on Windows run wcmerge in its window, "
      "or --script\n",
      stderr);
  plat_exit(2);
}

const display_host terminal_host = {"terminal", nullptr, false, nullptr};
