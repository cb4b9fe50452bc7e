// END: the program's last statement. The window stays open, showing what
// the program printed, until the user presses a new key.
#include "runtime/run/end_prompt.h"

#include <atomic>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/wake.h"
#include "runtime/files/file_table.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_store.h"

namespace {

constexpr uint32_t poll_interval_ms = 100;

std::atomic<std::string (*)()> g_note{nullptr};

// Reads INKEY$ once; true when it returned a key.
bool key_arrived(uint32_t mark) {
  const bool got = inkey_str()->length != 0;
  str_free_temps(mark, 0);
  return got;
}

}  // namespace

void end_prompt_set_note(std::string (*note)()) { g_note.store(note); }

void end_statement() {
  // The statement frame reports every error before the next statement, so
  // none is pending here; were one left, PRINT and INKEY$ would do nothing
  // and the prompt could never be answered.
  g_error.error_pending = 0;

  file_close(0, 0);
  write_page = display_page;
  if (std::string(*note)() = g_note.load()) {
    const std::string text = note();
    if (!text.empty()) {
      const uint32_t mark = str_temp_mark();
      print_str(str_from_cstring(text.c_str()), true);
      str_free_temps(mark, 0);
    }
  }
  const int32_t last_row = write_page->rows;
  view_print(last_row, last_row, true);
  print_str(empty_string, true);
  const uint32_t mark = str_temp_mark();
  print_str(str_from_cstring("Press any key to continue"), false);
  str_free_temps(mark, 0);

  // Keys typed before the prompt do not answer it.
  while (key_arrived(mark)) plat_yield();
  key_wait_set(key_wait_end);

  for (;;) {
    const uint64_t seen = wake_seen(g_wake_keys);
    if (key_arrived(mark)) break;
    if (g_flags.stop_requested.load(std::memory_order_acquire)) stop_program_thread();
    wake_wait(g_wake_keys, seen, wake_limit_ms(poll_interval_ms));
  }

  key_wait_set(key_wait_none);
  request_end();
  stop_program_thread();
}
