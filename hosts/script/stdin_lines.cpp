#include "hosts/script/stdin_lines.h"

#include <algorithm>
#include <string_view>

#include "platform/plat_stdio.h"
#include "runtime/run/host_api.h"

namespace {

std::string buffered;  // bytes read and not yet handed out
bool at_end = false;
bool skipping = false;  // the line being read is past max_line_bytes: drop to its LF

// No answer needs more: INPUT takes 255 characters, each at most 3 bytes
// of UTF-8. The rest of a longer line is dropped as it comes, so that a
// line of any length costs no memory and no time to type.
constexpr size_t max_line_bytes = 1024;

// Appends what was read, dropping the part of a line past max_line_bytes.
void take(const char* bytes, size_t count) {
  std::string_view chunk(bytes, count);
  while (!chunk.empty()) {
    if (skipping) {
      const size_t lf = chunk.find('\n');
      if (lf == std::string_view::npos) return;
      skipping = false;
      chunk.remove_prefix(lf);
    }
    const size_t line_start =
        buffered.rfind('\n') == std::string::npos ? 0 : buffered.rfind('\n') + 1;
    const size_t lf = chunk.find('\n');
    const size_t line_part = lf == std::string_view::npos ? chunk.size() : lf;
    const size_t room = max_line_bytes - std::min(max_line_bytes, buffered.size() - line_start);
    if (line_part <= room) {
      const size_t keep = lf == std::string_view::npos ? chunk.size() : lf + 1;
      buffered.append(chunk.substr(0, keep));
      chunk.remove_prefix(keep);
    } else {
      buffered.append(chunk.substr(0, room));
      chunk.remove_prefix(room);
      skipping = true;
    }
  }
}

// Reads more bytes into `buffered`; false at the end of input or when stopping.
bool fill(stdin_read& why) {
  for (;;) {
    if (program_stopping()) {
      why = stdin_read::stopping;
      return false;
    }
    char chunk[4096];
    const int64_t n = plat_stdin_read(chunk, sizeof chunk, 50);
    if (n < 0) break;
    if (n == 0) continue;
    const size_t before = buffered.size();
    take(chunk, static_cast<size_t>(n));
    if (buffered.size() == before) continue;  // all of it dropped: read on
    return true;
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
