// The kept keys are host-thread state only: the host's thread reads the
// terminal, keeps keys and feeds them; the program thread only empties the
// queue, and key_queue_count reads its ends atomically.
#include "hosts/terminal/terminal_typeahead.h"

#include <deque>

#include "hosts/terminal/terminal_keys.h"
#include "runtime/run/host_api.h"

namespace {

struct typed_key {
  uint32_t key = 0;
  bool is_code = false;
  bool alt = false;
};

// Every key becomes at most one keystroke, so one free slot is room for
// the next key.
std::deque<typed_key> g_kept;

bool queue_has_room() { return key_queue_count() < key_queue_room; }

}  // namespace

void terminal_typeahead_key(uint32_t key, bool is_code, bool alt) {
  if (!is_code && key == 3) {  // Ctrl+C: Ctrl+Break, which the queue does not hold
    terminal_key(key, is_code, alt);
    return;
  }
  if (g_kept.empty() && queue_has_room()) {
    terminal_key(key, is_code, alt);
    return;
  }
  g_kept.push_back({key, is_code, alt});
}

void terminal_typeahead_feed() {
  while (!g_kept.empty() && queue_has_room()) {
    const typed_key k = g_kept.front();
    g_kept.pop_front();
    terminal_key(k.key, k.is_code, k.alt);
  }
}

bool terminal_typeahead_waiting() { return !g_kept.empty(); }
