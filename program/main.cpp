// wcmerge: the process entry. Start-up, the worker threads and the window
// belong to the runtime; the program thread runs the merge.
#include <cstring>

#include "program/program_main.h"
#include "report/report_main.h"
#include "runtime/control/startup.h"
#include "runtime/display/host/gl_window_host.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "report") == 0) return report_main(argc - 1, argv + 1);
  runtime_main(argc, argv, program_main, &gl_window_host);
}
