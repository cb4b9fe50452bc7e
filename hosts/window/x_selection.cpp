// Paste and copy through X selections. The program window belongs to
// freeglut's connection; the selections are kept on the key connection,
// whose events the display thread's loop reads anyway, by a 1 x 1 window
// that is never shown.
//
// Copy: the helper window owns CLIPBOARD and answers SelectionRequest for
// TARGETS, UTF8_STRING and STRING (Latin-1, '?' for what it lacks) until a
// SelectionClear says another program took it.
//
// Paste: XConvertSelection to the helper window, then a wait of at most
// reply_limit_ms for the SelectionNotify that names the property holding
// the text, read and deleted in one go. Only selection events are taken
// off the queue while waiting (a request for our own copy is answered
// meanwhile); key events stay queued in order, so a key typed after the
// paste is handled after it.
#include "hosts/window/x_selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <string_view>
#include <vector>

#include "hosts/window/window_paste.h"
#include "hosts/window/x11_extras.h"
#include "platform/plat_time.h"

namespace {

// The longest wait for an owner's reply; the window is not drawn meanwhile.
constexpr uint32_t reply_limit_ms = 2000;

struct selection_state {
  Window helper = 0;        // owns CLIPBOARD after a copy; receives pastes
  Atom clipboard = 0;       // CLIPBOARD
  Atom utf8 = 0;            // UTF8_STRING
  Atom targets = 0;         // TARGETS
  Atom paste_property = 0;  // where a paste's reply is put
  std::string copied;       // the text offered while the helper owns CLIPBOARD
};
selection_state g_sel;

// UTF-8 to Latin-1 for STRING: a character past U+00FF becomes '?'.
std::string latin1_of(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    if (i + length > utf8.size()) length = utf8.size() - i;
    // Two bytes from C2 and C3 hold U+0080 to U+00FF.
    if (length == 2 && (b == 0xC2 || b == 0xC3))
      out += static_cast<char>(((b & 0x03) << 6) | (static_cast<uint8_t>(utf8[i + 1]) & 0x3F));
    else
      out += length == 1 ? static_cast<char>(b) : '?';
    i += length;
  }
  return out;
}

// Latin-1 to UTF-8, for a STRING reply.
std::string utf8_of_latin1(std::string_view latin1) {
  std::string out;
  for (const char ch : latin1) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Answers a program that asks the helper window for the copied text.
void answer(const XSelectionRequestEvent& asked) {
  Display* display = g_x11.key_display;
  // Clients from before ICCCM 2 name no property: the target is used.
  const Atom property = asked.property != None ? asked.property : asked.target;
  bool given = asked.selection == g_sel.clipboard;
  if (given && asked.target == g_sel.targets) {
    const Atom offered[] = {g_sel.targets, g_sel.utf8, XA_STRING};
    XChangeProperty(display, asked.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 3);
  } else if (given && asked.target == g_sel.utf8) {
    XChangeProperty(display, asked.requestor, property, g_sel.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(g_sel.copied.data()),
                    int(g_sel.copied.size()));
  } else if (given && asked.target == XA_STRING) {
    const std::string latin1 = latin1_of(g_sel.copied);
    XChangeProperty(display, asked.requestor, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
  } else {
    given = false;
  }
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = asked.requestor;
  reply.xselection.selection = asked.selection;
  reply.xselection.target = asked.target;
  reply.xselection.property = given ? property : None;
  reply.xselection.time = asked.time;
  XSendEvent(display, asked.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

Bool is_selection_event(Display*, XEvent* event, XPointer) {
  return event->type == SelectionNotify || event->type == SelectionRequest ||
         event->type == SelectionClear;
}

// Asks the owner of `selection` for it as `target` and waits for the
// answer; false when none came in time. Selection requests and clears that
// come meanwhile are served; other events stay queued.
bool convert(Atom selection, Atom target, XSelectionEvent& reply) {
  Display* display = g_x11.key_display;
  XDeleteProperty(display, g_sel.helper, g_sel.paste_property);
  XConvertSelection(display, selection, target, g_sel.paste_property, g_sel.helper, CurrentTime);
  XFlush(display);
  const uint32_t start_ms = plat_clock_ms();
  for (;;) {
    XEvent event;
    while (XCheckIfEvent(display, &event, is_selection_event, nullptr)) {
      const XSelectionEvent& notify = event.xselection;
      if (event.type != SelectionNotify) {
        x_selection_event(event);
      } else if (notify.requestor == g_sel.helper && notify.selection == selection &&
                 notify.target == target) {
        reply = notify;
        return true;
      }
    }
    const uint32_t waited_ms = plat_clock_ms() - start_ms;
    if (waited_ms >= reply_limit_ms) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, int(reply_limit_ms - waited_ms));
  }
}

// The text a reply's property holds, as UTF-8; false for a reply in parts
// (INCR) or of another type.
bool reply_text(const XSelectionEvent& reply, std::string& utf8) {
  Display* display = g_x11.key_display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // 64 KB is far more than a first line of 255 characters needs.
  if (XGetWindowProperty(display, g_sel.helper, reply.property, 0, 16384, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success)
    return false;
  std::string text;
  if (data && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (after > 0) XDeleteProperty(display, g_sel.helper, reply.property);
  if (type == g_sel.utf8)
    utf8 = text;
  else if (type == XA_STRING)
    utf8 = utf8_of_latin1(text);
  else
    return false;
  return true;
}

}  // namespace

bool x_selection_start() {
  Display* display = g_x11.key_display;
  if (!display) return false;
  g_sel.helper = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  g_sel.clipboard = XInternAtom(display, "CLIPBOARD", False);
  g_sel.utf8 = XInternAtom(display, "UTF8_STRING", False);
  g_sel.targets = XInternAtom(display, "TARGETS", False);
  g_sel.paste_property = XInternAtom(display, "WCMERGE_PASTE", False);
  XFlush(display);
  return true;
}

void x_selection_paste(bool primary) {
  if (!g_sel.helper) return;
  const Atom selection = primary ? XA_PRIMARY : g_sel.clipboard;
  // UTF8_STRING, or STRING where the owner has no UTF8_STRING.
  for (const Atom target : {g_sel.utf8, Atom(XA_STRING)}) {
    XSelectionEvent reply{};
    if (!convert(selection, target, reply)) return;
    if (reply.property == None) continue;
    std::string text;
    if (reply_text(reply, text)) window_paste_start(text);
    return;
  }
}

void x_selection_copy(const std::string& text, Time time) {
  if (!g_sel.helper) return;
  Display* display = g_x11.key_display;
  g_sel.copied = text;
  XSetSelectionOwner(display, g_sel.clipboard, g_sel.helper, time);
  if (XGetSelectionOwner(display, g_sel.clipboard) != g_sel.helper) g_sel.copied.clear();
  XFlush(display);
}

bool x_selection_event(const XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      answer(event.xselectionrequest);
      return true;
    case SelectionClear:
      if (event.xselectionclear.selection == g_sel.clipboard) g_sel.copied.clear();
      return true;
    case SelectionNotify:
      return true;  // the answer to a paste that was given up on
    default:
      return false;
  }
}
