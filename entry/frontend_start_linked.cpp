// The front ends are linked into wcmerge itself: the merge runs here.
#include "entry/frontend_main.h"

int frontend_start(int argc, char** argv) { return frontend_main(argc, argv); }
