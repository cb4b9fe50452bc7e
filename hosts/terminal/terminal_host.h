// The terminal host: the 80 x 25 screen in a terminal through ncurses, on
// the terminal's alternate screen, restored on every way out.
#pragma once
#include "runtime/run/host_api.h"

// Sets the host up before the runtime starts. False, after one line on
// standard error, when standard input and output are not a terminal or the
// terminal cannot show the screen (TERM unset, unknown, or a terminal that
// cannot place the cursor).
bool terminal_host_prepare();

extern const display_host terminal_host;
