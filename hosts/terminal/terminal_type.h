// Whether the terminal named by TERM can show the screen: it must be known
// to the terminal database and able to put the cursor anywhere. Without
// that the screen would run together, and ncurses would end the process
// on its own, with the worker threads running.
#pragma once
#include <string>

// True when the screen can be shown. Otherwise false, with `why` the reason
// in words for a "wcmerge: " line. Needs standard output on the terminal;
// leaves no terminal set up behind it.
bool terminal_type_usable(std::string& why);
