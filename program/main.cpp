// wcmerge: the process entry. "report" and "envelope" run here; every other
// command line goes to the merge under a front end (frontend_start).
#include <cstring>

#include "envelope/envelope_main.h"
#include "program/frontend_main.h"
#include "report/report_main.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "report") == 0) return report_main(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "envelope") == 0) return envelope_main(argc - 1, argv + 1);
  return frontend_start(argc, argv);
}
