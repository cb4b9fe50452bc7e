// Message boxes shown by the display thread for every thread. A caller on
// another thread asks through the runtime's dialog request (one box at a
// time); the display thread opens the box asked for, serves it from its loop
// and answers the request.
#include "hosts/window/host_dialogs.h"

#include <atomic>
#include <string>

#include "hosts/window/x_dialog.h"
#include "platform/plat_time.h"
#include "runtime/run/host_api.h"

namespace {

struct dialog_host {
  x_dialog* box = nullptr;        // the window of the box asked for (display thread)
  std::atomic<bool> open{false};  // a box is on screen
  std::string display_name;
  unsigned long owner = 0;
  std::atomic<bool> ready{false};  // host_dialogs_start has run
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
  return dialog_request_ask(text, caption, style, dialog_stop::wait);
}

void host_dialogs_start(const char* display_name, uintptr_t owner, void (*wake)()) {
  on_display_thread = true;
  dialog_request_set_wake(wake);
  g_host_dialogs.display_name = display_name ? display_name : "";
  g_host_dialogs.owner = static_cast<unsigned long>(owner);
  g_host_dialogs.ready.store(true, std::memory_order_release);
}

bool host_dialogs_ready() { return g_host_dialogs.ready.load(std::memory_order_acquire); }

void host_dialogs_serve() {
  dialog_host& h = g_host_dialogs;
  if (!h.box) {
    const dialog_request* asked = dialog_request_waiting();
    if (!asked) return;
    h.box = open_box(asked->text.c_str(), asked->caption.c_str(), asked->style);
    if (!h.box) {  // no window can be made: the runtime's default answer
      dialog_request_answer(default_answer(asked->style));
      return;
    }
    h.open.store(true);
  }
  const x_dialog_answer answer = x_dialog_poll(h.box);
  if (answer == x_dialog_answer::none) return;
  x_dialog_close(h.box);
  h.box = nullptr;
  h.open.store(false);
  dialog_request_answer(id_of(answer));
}

bool host_dialog_open() { return g_host_dialogs.open.load(); }

int host_dialogs_fd() { return g_host_dialogs.box ? x_dialog_fd(g_host_dialogs.box) : -1; }
