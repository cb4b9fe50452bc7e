#include "platform/plat_exec.h"

#include <io.h>
#include <process.h>

#include <cerrno>
#include <cstring>

bool plat_exec_exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

// Windows has no exec: _execv starts the program as a new process and ends
// this one. wcmerge links its front ends on Windows and does not use it.
void plat_exec(const std::string& path, char** argv, std::string& reason) {
  _execv(path.c_str(), argv);
  reason = std::strerror(errno);
}
