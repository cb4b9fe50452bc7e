// Process services that are the same on every system: the start folder,
// the exit, threads, the floating-point exception signal and reading a
// small file whole.
#include "platform/plat_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/plat_process_os.h"

namespace {
std::string g_start_dir;  // the working directory before the first plat_chdir
bool g_moved = false;     // plat_chdir has run (program thread of start-up only)
}  // namespace

bool plat_chdir(const std::string& path) {
  if (!g_moved) {
    g_start_dir = plat_current_dir();
    g_moved = true;
  }
  return plat_change_dir(path);
}

std::string plat_start_dir() { return g_moved ? g_start_dir : plat_current_dir(); }

void plat_exit(int code) {
  std::fflush(nullptr);
  plat_end_process(code);  // no exit handlers: other threads may still be running
}

bool plat_thread_start(void (*fn)()) {
  try {
    std::thread(fn).detach();
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
void (*fpe_handler)() = nullptr;
void on_sigfpe(int) {
  if (fpe_handler) fpe_handler();
}
}  // namespace

void plat_on_fpe(void (*fn)()) {
  fpe_handler = fn;
  std::signal(SIGFPE, on_sigfpe);
}

bool plat_read_file(const std::string& path, std::string& text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text.clear();
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return true;
}
