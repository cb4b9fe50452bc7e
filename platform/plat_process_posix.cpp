#include "platform/plat_process.h"
#include "platform/plat_process_os.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <thread>

std::string plat_exe_path() {
  char buffer[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string plat_current_dir() {
  char buffer[PATH_MAX + 1];
  if (!getcwd(buffer, sizeof buffer)) return {};
  return buffer;
}

bool plat_change_dir(const std::string& path) { return chdir(path.c_str()) == 0; }

// Nothing waits for the exit on Linux: stop signals end in plat_exit itself.
void plat_end_process(int code) { std::_Exit(code); }

namespace {
sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  return set;
}
}  // namespace

void plat_hold_stop_signals() {
  const sigset_t set = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void plat_release_stop_signals() {
  const sigset_t set = stop_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void plat_on_stop_signals(void (*fn)(int signal_number)) {
  // Held back in every thread, the signals are taken by this one alone: a
  // handler would run in whichever thread the signal hit, and a thread that
  // sleeps would hold it there (as a sanitizer's deferred handlers do).
  plat_hold_stop_signals();
  std::thread([fn] {
    const sigset_t set = stop_signal_set();
    for (;;) {
      int signal_number = 0;
      if (sigwait(&set, &signal_number) == 0) fn(signal_number);
    }
  }).detach();
}

void plat_fpu_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x300) | 0x300);
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}

bool plat_stdin_is_data() {
  struct stat info {};
  if (fstat(0, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode) || S_ISSOCK(info.st_mode);
}

bool plat_stdin_is_terminal() { return isatty(0) == 1; }
bool plat_stdout_is_terminal() { return isatty(1) == 1; }

void plat_ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

bool plat_file_readable(const std::string& path, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

bool plat_remove_file(const std::string& path) { return std::remove(path.c_str()) == 0; }
