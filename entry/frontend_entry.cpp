// wcmerge-frontend: the merge under a front end, started by wcmerge in its
// own place (frontend_start_exec.cpp) with the command line it was given.
#include "entry/frontend_main.h"

int main(int argc, char** argv) { return frontend_main(argc, argv); }
