// Standard error while the screen is shown. When it is the terminal,
// whatever the process writes there (the boxes' copies, the "wcmerge:"
// hints) would land in the middle of the screen and be wiped by the next
// draw; it is kept in a file of its own instead and written out once the
// terminal has been given back.
#pragma once

// Before any thread starts: points descriptor 2 at an unnamed file. False,
// leaving standard error as it was, when no such file can be made.
bool terminal_stderr_keep();
// After the screen is left, from any thread, once (later calls do
// nothing): points descriptor 2 back at the real standard error and writes
// to it what was kept, in order.
void terminal_stderr_release();
