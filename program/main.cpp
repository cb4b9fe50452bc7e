// wcmerge: the process entry. Start-up, the worker threads and the window
// belong to the runtime; the program thread runs the merge.
#include "program/program_main.h"
#include "runtime/control/startup.h"
#include "runtime/display/host/gl_window_host.h"

int main(int argc, char** argv) { runtime_main(argc, argv, program_main, &gl_window_host); }
