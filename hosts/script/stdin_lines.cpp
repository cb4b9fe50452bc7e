#include "hosts/script/stdin_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/control/flags.h"

namespace {

std::string buffered;  // bytes read and not yet handed out
bool at_end = false;

// Reads more bytes into `buffered`; false at the end of input or when stopping.
bool fill(stdin_read& why) {
  for (;;) {
    if (g_flags.stop_requested.load()) {
      why = stdin_read::stopping;
      return false;
    }
    pollfd fd{0, POLLIN, 0};
    const int ready = poll(&fd, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      buffered.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;
  }
  at_end = true;
  why = stdin_read::end;
  return false;
}

}  // namespace

stdin_read stdin_next_line(std::string& line) {
  for (;;) {
    const size_t lf = buffered.find('\n');
    if (lf != std::string::npos) {
      line.assign(buffered, 0, lf);
      buffered.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return stdin_read::ok;
    }
    stdin_read why = stdin_read::end;
    if (at_end || !fill(why)) {
      if (why == stdin_read::stopping) return why;
      if (buffered.empty()) return stdin_read::end;
      line.swap(buffered);
      buffered.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return stdin_read::ok;
    }
  }
}
