// One box at a time: an asker claims the request (waiting while another box
// is asked or on screen), fills it in and marks it asked; the front end reads
// it while it is asked and marks it answered; the asker takes the answer and
// frees it. An asker that gives up marks it abandoned: the front end's answer
// then frees it.
#include "runtime/control/dialog_request.h"

#include <atomic>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/program_state.h"

namespace {

enum request_state : uint8_t { idle, claimed, asked, answered, abandoned };

struct request_record {
  dialog_request request;  // written while claimed, read while asked or abandoned
  std::atomic<uint8_t> state{idle};
  std::atomic<int> answer{0};
  std::atomic<void (*)()> wake{nullptr};
};
request_record g_request;

constexpr uint32_t poll_ms = 5;

}  // namespace

void dialog_request_set_wake(void (*wake)()) { g_request.wake.store(wake); }

int dialog_request_ask(const char* text, const char* caption, uint32_t style, dialog_stop stop) {
  const int fallback = (style & 0xF) == mb_yesno ? id_no : id_ok;
  const bool give_up = stop == dialog_stop::give_up;
  for (uint8_t expected = idle; !g_request.state.compare_exchange_weak(expected, claimed);
       expected = idle) {
    if (give_up && program_stopping()) return fallback;
    plat_sleep_ms(poll_ms);
  }
  g_request.request.text = text;
  g_request.request.caption = caption;
  g_request.request.style = style;
  g_request.answer.store(0);
  g_request.state.store(asked, std::memory_order_release);
  // The front end may be asleep with nothing to draw: the request alone
  // would wait there until its next event.
  if (void (*wake)() = g_request.wake.load()) wake();
  for (;;) {
    if (g_request.state.load(std::memory_order_acquire) == answered) {
      const int id = g_request.answer.load();
      g_request.state.store(idle, std::memory_order_release);
      return id;
    }
    if (give_up && program_stopping()) {
      uint8_t expected = asked;
      if (g_request.state.compare_exchange_strong(expected, abandoned)) return fallback;
      continue;  // answered meanwhile
    }
    plat_sleep_ms(poll_ms);
  }
}

const dialog_request* dialog_request_waiting() {
  const uint8_t state = g_request.state.load(std::memory_order_acquire);
  return state == asked || state == abandoned ? &g_request.request : nullptr;
}

void dialog_request_answer(int id) {
  g_request.answer.store(id);
  uint8_t expected = asked;
  if (!g_request.state.compare_exchange_strong(expected, answered, std::memory_order_acq_rel))
    g_request.state.store(idle, std::memory_order_release);  // its asker gave up
}
