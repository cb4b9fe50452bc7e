// wcmerge: the process entry. "report" and "envelope" run here; every other
// command line goes to the merge under a front end (frontend_start).
#include <cstring>

#include "envelope/envelope_main.h"
#include "platform/plat_process.h"
#include "platform/plat_stdio.h"
#include "entry/frontend_main.h"
#include "report/report_main.h"

int main(int argc, char** argv) {
  // Started without standard error (the window program from the desktop):
  // what it would say there goes to a log file instead.
  plat_log_missing_streams();
  // A stop signal from here on waits for the merge's own handling, which
  // the front end installs once it has started (on Linux it starts in this
  // process's place and keeps the signals held back and those that came).
  plat_hold_stop_signals();
  const bool report = argc > 1 && std::strcmp(argv[1], "report") == 0;
  const bool envelope = argc > 1 && std::strcmp(argv[1], "envelope") == 0;
  if (report || envelope) {
    // These commands take the signals as they come: they remove what they
    // were writing and end as the signal ends a process.
    plat_release_stop_signals();
    return report ? report_main(argc - 1, argv + 1) : envelope_main(argc - 1, argv + 1);
  }
  return frontend_start(argc, argv);
}
