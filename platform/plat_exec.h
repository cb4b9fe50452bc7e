// Starting another program in place of the running one.
#pragma once
#include <string>

// Whether an executable file is at `path`.
bool plat_exec_exists(const std::string& path);

// Runs the executable at `path` with the arguments `argv` (ending in
// nullptr) in place of this process. Returns only when that fails, with
// the system's reason.
void plat_exec(const std::string& path, char** argv, std::string& reason);
