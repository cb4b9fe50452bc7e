// Process services on Windows: the module's path, the working directory
// (GetCurrentDirectoryA, _chdir), threads, and the console's stop events
// (Ctrl+C, Ctrl+Break, the console closing), which take the path SIGINT
// and SIGTERM take on Linux.
//
// Standard streams are binary (the transcript's bytes go out as they are,
// LF endings and all), and a console shows UTF-8, as a redirected
// transcript is.
#include "platform/plat_process.h"
#include "platform/plat_process_os.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

struct console_setup {
  console_setup() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
  }
};
const console_setup g_console_setup;

}  // namespace

std::string plat_exe_path() {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

std::string plat_current_dir() {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

bool plat_change_dir(const std::string& path) { return _chdir(path.c_str()) == 0; }

namespace {

// The console's events arrive on a thread the system starts for them, so
// the handler runs as ordinary code. Until plat_on_stop_signals names the
// handler, the first event is kept and delivered then.
std::atomic<void (*)(int)> g_stop_handler{nullptr};
std::atomic<int> g_pending_stop{0};

// Set when plat_exit begins; the console close handler waits for it.
const HANDLE g_exit_begun = CreateEventA(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI on_console_event(DWORD event) {
  int signal_number = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal_number = SIGINT;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal_number = SIGTERM;
      break;
    default:
      return FALSE;
  }
  if (void (*fn)(int) = g_stop_handler.load()) {
    fn(signal_number);
  } else {
    int none = 0;
    g_pending_stop.compare_exchange_strong(none, signal_number);
  }
  // A closing console ends the process when the handler returns: wait for
  // the orderly exit to begin (the system allows it a few seconds).
  if (signal_number == SIGTERM) WaitForSingleObject(g_exit_begun, INFINITE);
  return TRUE;
}

}  // namespace

void plat_end_process(int code) {
  SetEvent(g_exit_begun);  // a closing console's handler may return now
  // The whole process at once. ExitProcess (and _Exit, which calls it)
  // first ends every other thread one by one, and under Wine a thread
  // slow to end then takes the whole process down with SIGKILL instead of
  // the status (1 run in 12 of "E" then end of input).
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

void plat_hold_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void plat_release_stop_signals() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  // An event that came meanwhile ends the process as the console would have.
  if (g_pending_stop.exchange(0) != 0) plat_end_process(static_cast<int>(STATUS_CONTROL_C_EXIT));
}

void plat_on_stop_signals(void (*fn)(int signal_number)) {
  plat_hold_stop_signals();
  g_stop_handler.store(fn);
  if (const int pending = g_pending_stop.exchange(0)) fn(pending);
}

void plat_fpu_extended_precision() {
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x300) | 0x300);
  __asm__ volatile("fldcw %0" : : "m"(cw));
}

bool plat_stdin_is_data() {
  const DWORD type = GetFileType(GetStdHandle(STD_INPUT_HANDLE));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

namespace {
bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
}  // namespace

bool plat_stdin_is_terminal() { return is_console(STD_INPUT_HANDLE); }
bool plat_stdout_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

// Writes to a pipe nobody reads fail with ERROR_NO_DATA; no signal comes.
void plat_ignore_broken_pipe() {}

namespace {
std::string error_words(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = n && text ? std::string(text, n) : "system error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  return words;
}
}  // namespace

bool plat_file_readable(const std::string& path, std::string& reason) {
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = error_words(GetLastError());
    return false;
  }
  CloseHandle(h);
  return true;
}

bool plat_remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }
