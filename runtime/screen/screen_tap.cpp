/*
 * Forwards each printed character, line end and take-back to whichever tap was installed last, and
 * does nothing when none is installed; the pointer is atomic so installing and printing may happen
 * on different threads.
 */
#include "runtime/screen/screen_tap.h"

#include <atomic>

namespace {
std::atomic<const screen_tap*> installed{nullptr};
}

void screen_tap_set(const screen_tap* tap) { installed.store(tap); }

void screen_tap_glyph(uint8_t c) {
  if (const screen_tap* t = installed.load()) t->glyph(c);
}

void screen_tap_line_end() {
  if (const screen_tap* t = installed.load()) t->line_end();
}

void screen_tap_take_back() {
  if (const screen_tap* t = installed.load()) t->take_back();
}
