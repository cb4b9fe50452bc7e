/*
 * Holds the hooks control calls without naming the code above it, all in atomics: up to four
 * user-wait functions, the program thread's id and an end-process function. Hooks are added with a
 * compare-exchange into the first empty slot, so adds from two threads cannot overwrite each
 * other. Ending the process runs the installed end function, flushes the held-back box counts,
 * then exits.
 */
#include "runtime/control/hooks.h"

#include <atomic>
#include <thread>

#include "platform/plat_process.h"
#include "runtime/control/message_box.h"

namespace {

constexpr int max_user_wait_hooks = 4;

struct control_hook_state {
  std::atomic<control_hook> user_wait[max_user_wait_hooks] = {};
  std::atomic<std::thread::id> program_thread{};
  std::atomic<void (*)(int)> end_process{nullptr};
};
control_hook_state g_hooks;

}  // namespace

void control_on_user_wait(control_hook hook) {
  for (auto& entry : g_hooks.user_wait) {
    control_hook empty = nullptr;
    // Slots are never cleared, so filled slots stay at the front. A hook added when all four hold
    // other hooks is dropped without notice.
    if (entry.load() == hook || entry.compare_exchange_strong(empty, hook)) return;
  }
}

void control_before_user_waits() {
  if (!control_on_program_thread()) return;
  for (auto& entry : g_hooks.user_wait)
    if (control_hook hook = entry.load()) hook();
}

void control_mark_program_thread() { g_hooks.program_thread.store(std::this_thread::get_id()); }
// A default-constructed id matches no thread, so control_on_program_thread is false on every
// thread.
void control_clear_program_thread() { g_hooks.program_thread.store(std::thread::id{}); }
bool control_on_program_thread() {
  return g_hooks.program_thread.load() == std::this_thread::get_id();
}

void control_set_end_process(void (*end)(int code)) { g_hooks.end_process.store(end); }

void control_end_process(int code) {
  // When no end function is installed, or the one installed returns, the flush and plat_exit still
  // end the process.
  if (void (*end)(int) = g_hooks.end_process.load()) end(code);
  message_box_log_flush();
  plat_exit(code);
}
