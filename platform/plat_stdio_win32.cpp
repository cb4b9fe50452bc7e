// Standard input on Windows: a thread of its own reads it with blocking
// ReadFile calls (a pipe, a file or a console alike: Windows has no wait
// that works for all of them) and hands the bytes over, so that a reader
// can wait for them with a time limit. From a pipe it reads what the pipe
// holds, or one byte when it cannot tell (Wine's pipes from Linux, whose
// ReadFile waits for the whole count), so that a line is never held back
// waiting for more.
#include "platform/plat_stdio.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

const char* const plat_path_separators = "\\/";

namespace {

struct stdin_pump {
  std::mutex lock;
  std::condition_variable arrived;
  std::string bytes;  // read and not yet handed out
  bool ended = false;
};

stdin_pump& pump() {
  static stdin_pump* p = [] {
    auto* made = new stdin_pump;  // lives until the process ends, as its thread does
    std::thread([made] {
      const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
      const bool pipe = GetFileType(in) == FILE_TYPE_PIPE;
      char chunk[4096];
      for (;;) {
        DWORD want = sizeof chunk;
        DWORD available = 0;
        if (pipe)
          want = PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) && available > 0
                     ? std::min<DWORD>(available, sizeof chunk)
                     : 1;
        DWORD got = 0;
        const bool ok =
            in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, chunk, want, &got, nullptr);
        std::lock_guard<std::mutex> hold(made->lock);
        if (!ok || got == 0) {
          made->ended = true;
          made->arrived.notify_all();
          return;
        }
        made->bytes.append(chunk, got);
        made->arrived.notify_all();
      }
    }).detach();
    return made;
  }();
  return *p;
}

}  // namespace

int64_t plat_stdin_read(char* buffer, uint32_t size, uint32_t wait_ms) {
  stdin_pump& p = pump();
  std::unique_lock<std::mutex> hold(p.lock);
  p.arrived.wait_for(hold, std::chrono::milliseconds(wait_ms),
                     [&] { return !p.bytes.empty() || p.ended; });
  if (p.bytes.empty()) return p.ended ? -1 : 0;
  const size_t n = std::min<size_t>(size, p.bytes.size());
  std::memcpy(buffer, p.bytes.data(), n);
  p.bytes.erase(0, n);
  return static_cast<int64_t>(n);
}

int plat_stdout_write(const char* text, size_t size) {
  size_t done = 0;
  while (done < size) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
    const int n = _write(1, text + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

bool plat_set_env(const char* name, const char* value) { return _putenv_s(name, value) == 0; }

std::string plat_absolute_path(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return path;
  return std::string(buffer, n);
}

namespace {

bool stream_missing(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
}

// Puts the stream (standard output or error, descriptor `number`) on the
// log, unbuffered as standard error is: the process ends without flushing
// streams. The C library gives a stream that had no handle no descriptor
// and will not reopen it, so the stream first gets its usual one, on the log.
bool stream_to_log(FILE* stream, int number, const std::string& path) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  const bool moved = _dup2(fd, number) == 0;
  _close(fd);
  if (!moved) return false;
#ifndef _UCRT
  if (_fileno(stream) < 0) stream->_file = number;
#endif
  if (std::freopen(path.c_str(), "a", stream) == nullptr) return false;
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return true;
}

// %LOCALAPPDATA%\wcmerge\wcmerge.log (%TEMP% where the first is not set),
// emptied, with standard error on it; "" when it cannot be opened.
std::string open_stream_log() {
  if (!stream_missing(STD_ERROR_HANDLE)) return "";
  const char* base = std::getenv("LOCALAPPDATA");
  if (base == nullptr || *base == '\0') base = std::getenv("TEMP");
  if (base == nullptr || *base == '\0') return "";
  const std::string folder = std::string(base) + "\\wcmerge";
  CreateDirectoryA(folder.c_str(), nullptr);  // made, or there already
  const std::string path = folder + "\\wcmerge.log";
  FILE* emptied = std::fopen(path.c_str(), "w");
  if (emptied == nullptr) return "";
  std::fclose(emptied);
  if (!stream_to_log(stderr, 2, path)) return "";
  if (stream_missing(STD_OUTPUT_HANDLE)) stream_to_log(stdout, 1, path);
  return path;
}

}  // namespace

std::string plat_log_missing_streams() {
  static const std::string path = open_stream_log();
  return path;
}
