// The fuzz targets link the runtime's areas without start-up and its
// threads: a critical error ends the process at once.
#include "tests/support/fuzz_runtime.h"

#include "platform/plat_process.h"
#include "runtime/control/startup.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"

void process_exit(int code) { plat_exit(code); }

void fuzz_runtime_start() {
  lowmem_reset();
  strings_init();
}
