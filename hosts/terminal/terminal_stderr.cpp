// The kept text lives in a memory file (a temporary file where there is
// none), so a write to descriptor 2 costs what it costs on a terminal and
// nothing here has to run on the writer's thread.
#include "hosts/terminal/terminal_stderr.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

struct kept_stderr {
  int real_fd = -1;  // the real standard error while the file stands in
  int kept_fd = -1;  // the file the writes go to
  std::atomic<bool> released{false};
};
kept_stderr g_kept;

int make_kept_file() {
  const int fd = memfd_create("wcmerge-stderr", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  std::FILE* file = std::tmpfile();  // unlinked already: nothing is left behind
  if (!file) return -1;
  const int copy = dup(fileno(file));
  std::fclose(file);
  return copy;
}

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

bool terminal_stderr_keep() {
  const int kept = make_kept_file();
  if (kept < 0) return false;
  std::fflush(stderr);
  const int real = dup(2);
  if (real < 0 || dup2(kept, 2) < 0) {
    if (real >= 0) close(real);
    close(kept);
    return false;
  }
  g_kept.real_fd = real;
  g_kept.kept_fd = kept;
  return true;
}

void terminal_stderr_release() {
  if (g_kept.kept_fd < 0 || g_kept.released.exchange(true)) return;
  std::fflush(stderr);
  // Writes from here on go straight to the real standard error; the file
  // holds everything written before.
  dup2(g_kept.real_fd, 2);
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(g_kept.kept_fd, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    write_all(2, buffer, static_cast<size_t>(n));
    offset += n;
  }
  close(g_kept.kept_fd);
  close(g_kept.real_fd);
}
