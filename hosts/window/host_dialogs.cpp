// Message boxes shown by the display thread for every thread. One box at a
// time: a caller puts its request in the mailbox (waiting while another
// request is there), the display thread takes it, opens the box, serves it
// from its loop and publishes the answer; the caller polls for it.
#include "hosts/window/host_dialogs.h"

#include <atomic>
#include <string>

#include "hosts/window/x_dialog.h"
#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/message_box.h"
#include "runtime/display/glyph.h"

namespace {

struct dialog_request {
  const char* text;
  const char* caption;
  uint32_t style;
  std::atomic<int> answer{0};  // 0 until answered, then id_ok / id_yes / id_no
};

struct dialog_host {
  std::atomic<dialog_request*> mailbox{nullptr};  // waiting request, taken by the display thread
  dialog_request* current = nullptr;              // the request on screen (display thread)
  x_dialog* box = nullptr;                        // its window
  std::atomic<bool> open{false};                  // a box is on screen
  std::string display_name;
  unsigned long owner = 0;
  std::atomic<void (*)()> wake{nullptr};  // wakes the display thread's loop
  std::atomic<bool> ready{false};         // host_dialogs_start has run
};
dialog_host g_host_dialogs;

thread_local bool on_display_thread = false;

int default_answer(uint32_t style) { return (style & 0xF) == mb_yesno ? id_no : id_ok; }

int id_of(x_dialog_answer a) {
  switch (a) {
    case x_dialog_answer::yes:
      return id_yes;
    case x_dialog_answer::no:
      return id_no;
    default:
      return id_ok;
  }
}

x_dialog* open_box(const char* text, const char* caption, uint32_t style) {
  if (!g_glyphs.loaded) glyph_load();  // start-up loads it; tests may not
  x_dialog_request request;
  request.text = text;
  request.caption = caption;
  request.yes_no = (style & 0xF) == mb_yesno;
  request.glyphs_8x16 = g_glyphs.glyphs_8x16;
  request.display_name = g_host_dialogs.display_name.c_str();
  request.owner = g_host_dialogs.owner;
  return x_dialog_open(request);
}

// A box asked for by the display thread itself runs here, at once.
int run_inline(const char* text, const char* caption, uint32_t style) {
  x_dialog* box = open_box(text, caption, style);
  if (!box) return default_answer(style);
  g_host_dialogs.open.store(true);
  x_dialog_answer answer;
  while ((answer = x_dialog_poll(box)) == x_dialog_answer::none) plat_sleep_ms(5);
  x_dialog_close(box);
  g_host_dialogs.open.store(false);
  return id_of(answer);
}

}  // namespace

int host_dialogs_provide(const char* text, const char* caption, uint32_t style) {
  if (!g_host_dialogs.ready.load(std::memory_order_acquire)) return default_answer(style);
  if (on_display_thread) return run_inline(text, caption, style);
  dialog_request request{text, caption, style};
  dialog_request* empty = nullptr;
  while (!g_host_dialogs.mailbox.compare_exchange_weak(empty, &request)) {
    empty = nullptr;
    plat_sleep_ms(5);
  }
  // The display thread may be asleep with nothing to draw: the request
  // alone would wait there until the next X event.
  if (void (*wake)() = g_host_dialogs.wake.load()) wake();
  int answer;
  while ((answer = request.answer.load(std::memory_order_acquire)) == 0) plat_sleep_ms(5);
  return answer;
}

void host_dialogs_start(const char* display_name, unsigned long owner, void (*wake)()) {
  on_display_thread = true;
  g_host_dialogs.wake.store(wake);
  g_host_dialogs.display_name = display_name ? display_name : "";
  g_host_dialogs.owner = owner;
  g_host_dialogs.ready.store(true, std::memory_order_release);
}

bool host_dialogs_ready() { return g_host_dialogs.ready.load(std::memory_order_acquire); }

void host_dialogs_serve() {
  dialog_host& h = g_host_dialogs;
  if (!h.current) {
    h.current = h.mailbox.exchange(nullptr);
    if (!h.current) return;
    h.box = open_box(h.current->text, h.current->caption, h.current->style);
    if (!h.box) {  // no window can be made: the runtime's default answer
      h.current->answer.store(default_answer(h.current->style), std::memory_order_release);
      h.current = nullptr;
      return;
    }
    h.open.store(true);
  }
  const x_dialog_answer answer = x_dialog_poll(h.box);
  if (answer == x_dialog_answer::none) return;
  x_dialog_close(h.box);
  h.box = nullptr;
  h.open.store(false);
  h.current->answer.store(id_of(answer), std::memory_order_release);
  h.current = nullptr;
}

bool host_dialog_open() { return g_host_dialogs.open.load(); }

int host_dialogs_fd() { return g_host_dialogs.box ? x_dialog_fd(g_host_dialogs.box) : -1; }
