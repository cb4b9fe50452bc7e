/*
 * Tests for a runnable regular file and replaces this process with another program through execv.
 */
#include "platform/plat_exec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool plat_exec_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

void plat_exec(const std::string& path, char** argv, std::string& reason) {
  execv(path.c_str(), argv);
  // Reached only when execv failed; errno holds why.
  reason = std::strerror(errno);
}
