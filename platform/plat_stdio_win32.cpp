// Standard input on Windows: a pipe is asked how much it holds
// (PeekNamedPipe) so that a wait can end; a file is read as it is; a
// console is waited on, then read.
#include "platform/plat_stdio.h"

#include <windows.h>

#include <cstdlib>

#include "platform/plat_time.h"

const char* const plat_path_separators = "\\/";

int64_t plat_stdin_read(char* buffer, uint32_t size, uint32_t wait_ms) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == INVALID_HANDLE_VALUE || in == nullptr) return -1;
  const DWORD type = GetFileType(in);
  if (type == FILE_TYPE_PIPE) {
    const uint32_t started = plat_clock_ms();
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return -1;  // writer gone
      if (available > 0) {
        size = available < size ? available : size;
        break;
      }
      if (plat_clock_ms() - started >= wait_ms) return 0;
      Sleep(5);
    }
  } else if (type == FILE_TYPE_CHAR) {
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode) && WaitForSingleObject(in, wait_ms) != WAIT_OBJECT_0) return 0;
  }
  DWORD got = 0;
  if (!ReadFile(in, buffer, size, &got, nullptr)) return -1;
  return got > 0 ? static_cast<int64_t>(got) : -1;
}

bool plat_set_env(const char* name, const char* value) { return _putenv_s(name, value) == 0; }

std::string plat_absolute_path(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return path;
  return std::string(buffer, n);
}
