// term.h defines macros named after every capability (lines, columns,
// ...), so it is kept to this file.
#include "hosts/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

bool terminal_type_usable(std::string& why) {
  const char* type = std::getenv("TERM");
  if (!type || !*type) {
    why = "TERM is not set, so the screen cannot be shown in this terminal";
    return false;
  }
  const std::string named = std::string("TERM=") + type;
  int status = 0;
  // Looks the type up for descriptor 1 (standard output), and `status` gives the cause on failure:
  // 1 is a hardcopy terminal, -1 no database, and anything else an unknown type.
  if (setupterm(type, 1, &status) != OK) {
    if (status == 1)
      why = "the terminal (" + named + ") is a hardcopy terminal and cannot show the screen";
    else if (status == -1)
      why = "no terminal database was found to look up " + named;
    else
      why = "the terminal type " + named + " is unknown to this system";
    return false;
  }
  const char* move_to = tigetstr("cup");
  // tigetstr returns null when the capability is absent and (char*)-1 when "cup" is not a string
  // capability; both mean no cursor addressing.
  const bool addressable = move_to && move_to != reinterpret_cast<char*>(-1);
  // Freed before the result is used, so no terminal stays set up on either return.
  del_curterm(cur_term);
  if (!addressable) {
    why = "the terminal (" + named + ") cannot place the cursor, so the screen cannot be shown";
    return false;
  }
  return true;
}
