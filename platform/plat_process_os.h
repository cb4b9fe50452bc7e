// What the process services of one system give the shared ones
// (plat_process.cpp). Platform files only.
#pragma once
#include <string>

// Changes the working directory; false on failure.
bool plat_change_dir(const std::string& path);
// Ends the process at once with `code`: no exit handlers, whatever the
// other threads are doing (plat_exit has flushed what must be written).
[[noreturn]] void plat_end_process(int code);
