// Message boxes on Windows: MessageBoxA, owned by the program window, shown
// by the display thread. A caller on another thread asks through the
// runtime's dialog request and waits; the display thread takes the request
// in its loop and runs the box there (the box's own message loop keeps the
// window painted meanwhile, with the renders published while it is open;
// the window, disabled by its box, takes no keys and no close request). The
// box shows the caption, the text and the buttons of the style it was asked
// with.
#include <windows.h>

#include <atomic>

#include "hosts/window/host_dialogs.h"
#include "runtime/run/host_api.h"

namespace {

struct dialog_host {
  HWND owner = nullptr;
  std::atomic<bool> open{false};   // a box is on screen
  std::atomic<bool> ready{false};  // host_dialogs_start has run
};
dialog_host g_host_dialogs;

thread_local bool on_display_thread = false;

int default_answer(uint32_t style) { return (style & 0xF) == mb_yesno ? id_no : id_ok; }

int show(const char* text, const char* caption, uint32_t style) {
  g_host_dialogs.open.store(true);
  // A render published before the box was marked open may not be drawn
  // yet: the first pass of the box's loop paints the window with the newest.
  if (g_host_dialogs.owner) InvalidateRect(g_host_dialogs.owner, nullptr, FALSE);
  const int answer = MessageBoxA(g_host_dialogs.owner, text, caption, UINT(style));
  g_host_dialogs.open.store(false);
  if (answer == IDYES) return id_yes;
  if (answer == IDNO) return id_no;
  if (answer == IDOK) return id_ok;
  return default_answer(style);  // the box could not be made
}

}  // namespace

int host_dialogs_provide(const char* text, const char* caption, uint32_t style) {
  if (!g_host_dialogs.ready.load(std::memory_order_acquire)) return default_answer(style);
  if (on_display_thread) return show(text, caption, style);
  return dialog_request_ask(text, caption, style, dialog_stop::wait);
}

void host_dialogs_start(const char*, uintptr_t owner, void (*wake)()) {
  on_display_thread = true;
  dialog_request_set_wake(wake);
  g_host_dialogs.owner = reinterpret_cast<HWND>(owner);
  g_host_dialogs.ready.store(true, std::memory_order_release);
}

bool host_dialogs_ready() { return g_host_dialogs.ready.load(std::memory_order_acquire); }

void host_dialogs_serve() {
  const dialog_request* asked = dialog_request_waiting();
  if (!asked) return;
  dialog_request_answer(show(asked->text.c_str(), asked->caption.c_str(), asked->style));
}

bool host_dialog_open() { return g_host_dialogs.open.load(); }

int host_dialogs_fd() { return -1; }
