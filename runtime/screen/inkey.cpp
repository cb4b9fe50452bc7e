// INKEY$: takes one keystroke from key_queue without waiting.
#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/screen/key_queue.h"
#include "runtime/screen/keyboard.h"
#include "runtime/strings/str_store.h"

namespace {
constexpr uint32_t tight_poll_us = 200;  // INKEY$ calls closer than this are a polling loop
}  // namespace

// A temporary of length 0 (no key), 1 (the character) or 2 (CHR$(0) and
// the scan code of a key without a character). While an error is pending
// the queue is left alone and "" is returned.
str_desc* inkey_str() {
  if (g_error.error_pending != 0) return str_new(0, true);
  str_desc* s = str_new(2, true);
  uint8_t character = 0, scan_code = 0;
  if (!key_queue_take(character, scan_code)) {
    // A caller that polls in a tight loop gives the other threads their
    // turn; one that looks now and then (once a group, as the merge does)
    // costs nothing: beside busy processes a yield can cost a whole time
    // slice.
    static thread_local uint32_t last_empty_us = 0;
    const uint32_t now_us = plat_clock_us();
    if (now_us - last_empty_us < tight_poll_us) plat_yield();
    last_empty_us = now_us;
    s->length = 0;
    return s;
  }
  s->chars[0] = character;
  s->chars[1] = scan_code;
  s->length = (character != 0 || scan_code == 0) ? 1 : 2;
  return s;
}
