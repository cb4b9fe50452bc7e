// Standard input on Windows: a thread of its own reads it with blocking
// calls (a pipe, a file or a console alike: Windows has no wait that works
// for all of them) and hands the bytes over, so that a reader can wait for
// them with a time limit. From a pipe it reads what the pipe holds, or one
// byte when it cannot tell (Wine's pipes from Linux, whose ReadFile waits
// for the whole count), so that a line is never held back waiting for
// more. From a console it reads one line at a time, and only when a reader
// asks for bytes it does not have: the console's own line editing (echo,
// Backspace, the arrow keys, F7's history) starts where the cursor is, so
// it must start after the question has been written, never before.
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
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

const char* const plat_path_separators = "\\/";

namespace {

struct stdin_pump {
  std::mutex lock;
  std::condition_variable arrived;
  std::condition_variable wanted;  // a reader waits for bytes (consoles only)
  std::string bytes;               // read and not yet handed out
  bool ended = false;
  bool want = false;  // a reader has nothing to hand out: a console line is read
};

// One line typed at the console, with the console's line editing and echo,
// as UTF-8 with its CR LF; false at the end of input (Ctrl+Z at the start
// of the line, as the C library takes it, or a console that cannot be read).
bool read_console_line(HANDLE in, std::string& line) {
  wchar_t chunk[1024];
  // Ctrl+C ends a read with nothing (the stop handler has the event, and
  // the process ends); a console that gives nothing again and again has
  // no more to give.
  constexpr int max_empty_reads = 100;
  for (int empty_reads = 0; empty_reads < max_empty_reads; ++empty_reads) {
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadConsoleW(in, chunk, static_cast<DWORD>(std::size(chunk)), &got, nullptr)) {
      if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
      return false;
    }
    if (got == 0) continue;
    if (chunk[0] == 0x1A) return false;
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, chunk, static_cast<int>(got), nullptr, 0, nullptr, nullptr);
    line.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, chunk, static_cast<int>(got), line.data(), n, nullptr, nullptr);
    return true;
  }
  return false;
}

// Reads the console a line at a time, each when a reader wants one.
void pump_console(stdin_pump& p, HANDLE in, DWORD mode) {
  SetConsoleMode(in, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(p.lock);
      p.wanted.wait(hold, [&] { return p.want; });
    }
    std::string line;
    const bool ok = read_console_line(in, line);
    std::lock_guard<std::mutex> hold(p.lock);
    p.want = false;
    if (!ok) {
      p.ended = true;
      p.arrived.notify_all();
      return;
    }
    p.bytes += line;
    p.arrived.notify_all();
  }
}

// Reads a pipe or a file as its bytes come.
void pump_stream(stdin_pump& p, HANDLE in) {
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
    std::lock_guard<std::mutex> hold(p.lock);
    if (!ok || got == 0) {
      p.ended = true;
      p.arrived.notify_all();
      return;
    }
    p.bytes.append(chunk, got);
    p.arrived.notify_all();
  }
}

stdin_pump& pump() {
  static stdin_pump* p = [] {
    auto* made = new stdin_pump;  // lives until the process ends, as its thread does
    std::thread([made] {
      const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
      DWORD mode = 0;
      if (in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode))
        pump_console(*made, in, mode);
      else
        pump_stream(*made, in);
    }).detach();
    return made;
  }();
  return *p;
}

}  // namespace

int64_t plat_stdin_read(char* buffer, uint32_t size, uint32_t wait_ms) {
  stdin_pump& p = pump();
  std::unique_lock<std::mutex> hold(p.lock);
  if (p.bytes.empty() && !p.ended && !p.want) {
    p.want = true;
    p.wanted.notify_all();
  }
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

bool plat_stdin_echoed_on_stdout() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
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
