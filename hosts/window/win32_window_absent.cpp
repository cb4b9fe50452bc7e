// The Windows build without its window yet: runs with a list file or
// --script work; a run that asks for the window says what to use instead.
#include <cstdio>

#include "hosts/window/window_host.h"

bool window_display_available(bool say_why) {
  if (say_why)
    std::fputs(
        "wcmerge: this Windows build has no window yet; name the list file "
        "(wcmerge LIST.CSV) or use --script\n",
        stderr);
  return false;
}

const display_host window_host = {"window", nullptr, true, nullptr};
