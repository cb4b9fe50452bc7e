// What the fuzz targets share: the runtime's stores made ready without
// start-up and its threads.
#pragma once

// Empty low memory and a new string store.
void fuzz_runtime_start();
