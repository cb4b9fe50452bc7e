// The fuzz targets link the runtime's areas without start-up and its
// threads: nothing installs the run layer's exit, so a critical error ends
// the process at once.
#include "tests/support/fuzz_runtime.h"

#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"

void fuzz_runtime_start() {
  lowmem_reset();
  strings_init();
}
