// The fuzz targets link the runtime's areas without start-up and its
// threads: a critical error ends the process at once.
#include "platform/plat_process.h"
#include "runtime/control/startup.h"

void process_exit(int code) { plat_exit(code); }
