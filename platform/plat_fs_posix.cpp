// Files for the report and the envelope on POSIX systems. Sections: error
// numbers; reading.
#include "platform/plat_fs.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// ---- Error numbers ----

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(int error) {
  g_last_error = error;
  return (error == ENOENT || error == ENOTDIR) ? plat_fs_missing : plat_fs_failed;
}

}  // namespace

std::string plat_fs_error_text(int system_error) { return std::strerror(system_error); }

int plat_fs_last_error() { return g_last_error; }

// ---- Reading ----

plat_fs_code plat_fs_read(const std::string& path, uint64_t max_bytes, std::string& text) {
  text.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(errno);
  struct stat info {};
  plat_fs_code code = plat_fs_ok;
  if (fstat(fd, &info) != 0) {
    code = fail(errno);
  } else if (!S_ISREG(info.st_mode)) {
    code = plat_fs_not_regular;
  } else if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    code = plat_fs_too_large;
  } else {
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        code = fail(errno);
        break;
      }
      if (got == 0) break;
      if (text.size() + static_cast<uint64_t>(got) > max_bytes) {
        code = plat_fs_too_large;  // it grew while being read
        break;
      }
      text.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  if (code != plat_fs_ok) text.clear();
  return code;
}
