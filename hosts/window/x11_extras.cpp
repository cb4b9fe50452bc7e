// X11 beyond freeglut.
//
// Close button: freeglut destroys its window when WM_DELETE_WINDOW arrives,
// whatever option is set. A wire-to-event hook on freeglut's connection
// takes every such message for the program window out of the stream the
// moment Xlib reads it, so freeglut never sees one; x11_take_close_requests
// also clears any already queued. Both set bit 1 of close_request (unless
// a message box is open: its owner does not close under it).
//
// Window-manager hints: Motif hints for a title bar with a minimise and a
// close box but no maximise box or sizing border, WM_CLASS and the icon.
//
// Keys: freeglut's window no longer selects key events. Our own connection
// selects KeyPress and KeyRelease on the window with detectable auto-repeat,
// so every key arrives once, in order, with the modifier state X had at
// that moment, and goes to key_down and key_up as the key code x_key_code
// gives. Every event first gives its scan code to the keyboard device state.
//
// Clipboard: the same connection carries the selection events of the
// helper window of x_selection.cpp, handled in the same pass.
#include "hosts/window/x11_extras.h"

#include <X11/Xproto.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>
#include <vector>

#include "runtime/run/host_api.h"
#include "hosts/window/host_dialogs.h"
#include "hosts/window/window_icon.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/x_keys.h"
#include "hosts/window/x_selection.h"

// Xlib's wire-to-event hook (declared in its internal header, which does not
// build as C++).
extern "C" Bool (*XESetWireToEvent(Display*, int, Bool (*)(Display*, XEvent*, xEvent*)))(Display*,
                                                                                         XEvent*,
                                                                                         xEvent*);

x11_extras g_x11;

namespace {

using wire_to_event = Bool (*)(Display*, XEvent*, xEvent*);
wire_to_event previous_client_message = nullptr;

bool is_close_request(const XEvent& event) {
  return event.type == ClientMessage && event.xclient.window == g_x11.window &&
         static_cast<Atom>(event.xclient.data.l[0]) == g_x11.delete_window;
}

void request_close() {
  if (!host_dialog_open()) ::request_close(1);
}

Bool catch_close(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_client_message(display, event, wire);
  if (keep && is_close_request(*event)) {
    request_close();
    return False;  // dropped: freeglut never sees it
  }
  return keep;
}

Bool close_predicate(Display*, XEvent* event, XPointer) { return is_close_request(*event); }

void on_key(XKeyEvent& event, bool down) {
  g_x11.last_key_time = event.time;
  if (event.keycode >= 8) key_device_event(event.keycode - 8, down);
  if (const uint32_t code = x_key_code(event)) window_key(code, down);
}

bool wm_does_fullscreen(Display* display) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (supported == None || fullscreen == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == fullscreen;
    XFree(data);
  }
  return found;
}

// Title bar, system menu, minimise box; no sizing border, no maximise box.
void set_decorations(Display* display, Window window) {
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2,            // functions and decorations given
             4 | 8 | 32,       // move, minimise, close
             2 | 8 | 16 | 32,  // border, title, menu, minimise
             0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);
}

// WM_CLASS "wcmerge", which task bars group by and desktop entries name
// (StartupWMClass).
void set_class(Display* display, Window window) {
  XClassHint class_hint{const_cast<char*>("wcmerge"), const_cast<char*>("wcmerge")};
  XSetClassHint(display, window, &class_hint);
}

// _NET_WM_ICON: the icon at 48 x 48 and 16 x 16, each as width, height and
// ARGB pixels, one cardinal (a long to Xlib) apiece.
void set_icon(Display* display, Window window) {
  std::vector<long> data;
  for (const int size : {48, 16}) {
    data.push_back(size);
    data.push_back(size);
    for (const uint32_t pixel : window_icon_argb(size)) data.push_back(long(pixel));
  }
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

}  // namespace

bool x11_extras_start() {
  Display* display = g_x11.glut_display;
  g_x11.delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  previous_client_message = XESetWireToEvent(display, ClientMessage, catch_close);
  g_x11.wm_fullscreen = wm_does_fullscreen(display);
  set_decorations(display, g_x11.window);
  set_class(display, g_x11.window);
  set_icon(display, g_x11.window);

  // Keys come through our own connection only.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, g_x11.window, &attributes))
    XSelectInput(display, g_x11.window,
                 attributes.your_event_mask & ~(KeyPressMask | KeyReleaseMask));
  XFlush(display);
  g_x11.key_display = XOpenDisplay(XDisplayString(display));
  if (!g_x11.key_display) return false;
  XkbSetDetectableAutoRepeat(g_x11.key_display, True, nullptr);
  XSelectInput(g_x11.key_display, g_x11.window, KeyPressMask | KeyReleaseMask);
  XFlush(g_x11.key_display);
  x_selection_start();
  return true;
}

void x11_take_close_requests() {
  XEvent event;
  while (XCheckIfEvent(g_x11.glut_display, &event, close_predicate, nullptr)) request_close();
}

void x11_pump_keys() {
  Display* display = g_x11.key_display;
  if (!display) return;
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyPress || event.type == KeyRelease)
      on_key(event.xkey, event.type == KeyPress);
    else
      x_selection_event(event);
  }
}

void x11_set_size_limits(int width, int height, bool fixed) {
  Display* display = g_x11.glut_display;
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  XGetWMNormalHints(display, g_x11.window, hints, &supplied);
  if (fixed) {
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
  } else {
    hints->flags &= ~(PMinSize | PMaxSize);
  }
  XSetWMNormalHints(display, g_x11.window, hints);
  XFree(hints);
  XFlush(display);
}

void x11_cover_screen() {
  Display* display = g_x11.glut_display;
  const int screen = DefaultScreen(display);
  XMoveResizeWindow(display, g_x11.window, 0, 0, unsigned(DisplayWidth(display, screen)),
                    unsigned(DisplayHeight(display, screen)));
  XRaiseWindow(display, g_x11.window);
  XFlush(display);
}
