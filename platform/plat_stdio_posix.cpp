/*
 * Standard streams on Linux: input is polled with a time limit and then read directly, output goes
 * straight to descriptor 1 until every byte is written, and paths use "/" alone.
 */
#include "platform/plat_stdio.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/plat_process.h"

const char* const plat_path_separators = "/";

int64_t plat_stdin_read(char* buffer, uint32_t size, uint32_t wait_ms) {
  pollfd fd{0, POLLIN, 0};
  const int ready = poll(&fd, 1, static_cast<int>(wait_ms));
  // A signal that cut the wait short counts as nothing read yet, not as the end of input.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  const ssize_t n = read(0, buffer, size);
  if (n > 0) return n;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

int plat_stdout_write(const char* text, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(1, text + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes with no error gives EIO, so the loop cannot spin forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

bool plat_stdin_echoed_on_stdout() { return false; }

bool plat_set_env(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

std::string plat_absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return plat_current_dir() + "/" + path;
}

// A Linux process started without standard error writes nowhere, as it
// always has: no log.
std::string plat_log_missing_streams() { return ""; }
