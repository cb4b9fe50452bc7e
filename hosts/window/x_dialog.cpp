// Message boxes on X11: a top-level window of our own on its own connection,
// drawn with the 8x16 text glyphs into a client-side image. The caption is
// the window's title and also its first row, over a rule, since without a
// window manager no title bar shows it. The box is typed as a dialog,
// transient for its owner and centred on it, fixed in size, without
// minimise or maximise boxes, and wide enough for a title bar to show the
// whole caption. Keys: Y and N
// (also with Alt) answer a Yes/No box; Enter and Space press the focused
// button; Tab, Shift+Tab and the arrows move the focus; Esc answers an OK
// box. A mouse click on a button (pressed and released on it) answers too.
//
// Sections: layout; drawing; events; open and close.
#include "hosts/window/x_dialog.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct x_dialog {
  Display* display = nullptr;
  Window window = 0;
  XImage* image = nullptr;
  std::vector<uint32_t> pixels;  // width x height, 0x00RRGGBB
  int width = 0, height = 0;
  std::string caption;
  std::vector<std::string> lines;
  const uint8_t* glyphs = nullptr;
  bool yes_no = false;
  int focus = 0;     // index of the focused button
  int pressed = -1;  // button under a mouse press, -1 when none
  Atom delete_window = 0;
  x_dialog_answer answer = x_dialog_answer::none;
};

namespace {

// ---- layout ----

constexpr int margin = 16;
constexpr int line_height = 16;
constexpr int caption_gap = 12;  // between the caption row and the text
constexpr int button_w = 72, button_h = 24, button_gap = 10;
// Room in a title bar beside the caption: the window manager's icon and
// close button. Title fonts seldom take more than the 8 pixels a glyph
// takes here.
constexpr int title_bar_extra = 64;
constexpr int min_width = 240;
constexpr uint32_t face = 0xF0F0F0, ink = 0x000000, shade = 0x808080, paper = 0xFFFFFF;

int button_count(const x_dialog& d) { return d.yes_no ? 2 : 1; }

struct box {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

box button_box(const x_dialog& d, int i) {
  const int n = button_count(d);
  const int total = n * button_w + (n - 1) * button_gap;
  const int x = (d.width - total) / 2 + i * (button_w + button_gap);
  return {x, d.height - margin / 2 - button_h - 4, button_w, button_h};
}

const char* button_label(const x_dialog& d, int i) {
  if (!d.yes_no) return "OK";
  return i == 0 ? "Yes" : "No";
}

x_dialog_answer button_answer(const x_dialog& d, int i) {
  if (!d.yes_no) return x_dialog_answer::ok;
  return i == 0 ? x_dialog_answer::yes : x_dialog_answer::no;
}

// ---- drawing ----

void fill(x_dialog& d, box b, uint32_t colour) {
  for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, d.height); ++y)
    for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, d.width); ++x)
      d.pixels[size_t(y) * d.width + x] = colour;
}

void frame(x_dialog& d, box b, int thickness, uint32_t colour) {
  fill(d, {b.x, b.y, b.w, thickness}, colour);
  fill(d, {b.x, b.y + b.h - thickness, b.w, thickness}, colour);
  fill(d, {b.x, b.y, thickness, b.h}, colour);
  fill(d, {b.x + b.w - thickness, b.y, thickness, b.h}, colour);
}

void text(x_dialog& d, int x0, int y0, const std::string& s) {
  if (!d.glyphs) return;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t* glyph = d.glyphs + size_t(static_cast<uint8_t>(s[i])) * 128;
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const int x = x0 + int(i) * 8 + gx, y = y0 + gy;
        if (glyph[gy * 8 + gx] && x >= 0 && x < d.width && y >= 0 && y < d.height)
          d.pixels[size_t(y) * d.width + x] = ink;
      }
  }
}

void draw(x_dialog& d) {
  fill(d, {0, 0, d.width, d.height}, face);
  int y = margin;
  text(d, margin, y, d.caption);
  y += line_height + caption_gap / 2;
  fill(d, {margin / 2, y - 1, d.width - margin, 1}, shade);
  y += caption_gap / 2;
  for (const std::string& line : d.lines) {
    text(d, margin, y, line);
    y += line_height;
  }
  for (int i = 0; i < button_count(d); ++i) {
    const box b = button_box(d, i);
    fill(d, b, d.pressed == i ? shade : paper);
    frame(d, b, i == d.focus ? 2 : 1, i == d.focus ? ink : shade);
    const std::string label = button_label(d, i);
    text(d, b.x + (b.w - int(label.size()) * 8) / 2, b.y + (b.h - 16) / 2, label);
  }
  XPutImage(d.display, d.window, DefaultGC(d.display, DefaultScreen(d.display)), d.image, 0, 0, 0,
            0, d.width, d.height);
}

// ---- events ----

void move_focus(x_dialog& d, int step) {
  const int n = button_count(d);
  d.focus = (d.focus + step + n) % n;
}

void on_key(x_dialog& d, XKeyEvent& event) {
  char chars[8] = {};
  KeySym sym = NoSymbol;
  XLookupString(&event, chars, sizeof chars - 1, &sym, nullptr);
  const bool shift = (event.state & ShiftMask) != 0;
  switch (sym) {
    case XK_y:
    case XK_Y:
      if (d.yes_no) d.answer = x_dialog_answer::yes;
      return;
    case XK_n:
    case XK_N:
      if (d.yes_no) d.answer = x_dialog_answer::no;
      return;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
      d.answer = button_answer(d, d.focus);
      return;
    case XK_Escape:
      if (!d.yes_no) d.answer = x_dialog_answer::ok;
      return;
    case XK_Tab:
      move_focus(d, shift ? -1 : 1);
      break;
    case XK_ISO_Left_Tab:
    case XK_Left:
    case XK_Up:
      move_focus(d, -1);
      break;
    case XK_Right:
    case XK_Down:
      move_focus(d, 1);
      break;
    default:
      return;
  }
  draw(d);
}

void on_event(x_dialog& d, XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) draw(d);
      break;
    case MapNotify:
      XSetInputFocus(d.display, d.window, RevertToParent, CurrentTime);
      break;
    case KeyPress:
      on_key(d, event.xkey);
      break;
    case ButtonPress:
      if (event.xbutton.button != Button1) break;
      d.pressed = -1;
      for (int i = 0; i < button_count(d); ++i)
        if (button_box(d, i).contains(event.xbutton.x, event.xbutton.y)) d.pressed = d.focus = i;
      draw(d);
      break;
    case ButtonRelease:
      if (event.xbutton.button != Button1 || d.pressed < 0) break;
      if (button_box(d, d.pressed).contains(event.xbutton.x, event.xbutton.y))
        d.answer = button_answer(d, d.pressed);
      d.pressed = -1;
      if (d.answer == x_dialog_answer::none) draw(d);
      break;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == d.delete_window && !d.yes_no)
        d.answer = x_dialog_answer::ok;
      break;
    default:
      break;
  }
}

// ---- window-manager hints ----

struct placement {
  int x, y;
};

// Centred on the owner's window when there is one, else on the screen;
// kept on the screen.
placement place(Display* display, int screen, unsigned long owner, int width, int height) {
  int area_x = 0, area_y = 0;
  int area_w = DisplayWidth(display, screen), area_h = DisplayHeight(display, screen);
  XWindowAttributes attributes;
  Window child = 0;
  if (owner && XGetWindowAttributes(display, Window(owner), &attributes) &&
      XTranslateCoordinates(display, Window(owner), RootWindow(display, screen), 0, 0, &area_x,
                            &area_y, &child)) {
    area_w = attributes.width;
    area_h = attributes.height;
  }
  const int x = area_x + (area_w - width) / 2, y = area_y + (area_h - height) / 2;
  return {std::clamp(x, 0, std::max(0, DisplayWidth(display, screen) - width)),
          std::clamp(y, 0, std::max(0, DisplayHeight(display, screen) - height))};
}

// A dialog (EWMH window type) with a title bar, a system menu and a close
// box, and no sizing border, minimise or maximise box (Motif hints).
void set_dialog_type(Display* display, Window window) {
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
  const unsigned long hints[5] = {1 | 2,       // functions and decorations given
                                  4 | 32,      // move, close
                                  2 | 8 | 16,  // border, title, menu
                                  0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

std::vector<std::string> split_lines(const char* text) {
  std::vector<std::string> lines(1);
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n')
      lines.emplace_back();
    else if (*p != '\r')
      lines.back() += *p;
  }
  return lines;
}

}  // namespace

// ---- open and close ----

x_dialog* x_dialog_open(const x_dialog_request& request) {
  Display* display = XOpenDisplay(request.display_name);
  if (!display) return nullptr;
  const int screen = DefaultScreen(display);
  const int depth = DefaultDepth(display, screen);
  Visual* visual = DefaultVisual(display, screen);
  if (depth != 24 && depth != 32) {  // the image is built as 32-bit pixels
    XCloseDisplay(display);
    return nullptr;
  }
  auto* d = new x_dialog;
  d->display = display;
  d->caption = request.caption ? request.caption : "";
  d->lines = split_lines(request.text);
  d->glyphs = request.glyphs_8x16;
  d->yes_no = request.yes_no;
  size_t longest = 0;
  for (const std::string& line : d->lines) longest = std::max(longest, line.size());
  const int n = button_count(*d);
  d->width =
      std::max({int(longest) * 8 + 2 * margin, n * button_w + (n - 1) * button_gap + 2 * margin,
                int(d->caption.size()) * 8 + 2 * margin + title_bar_extra, min_width});
  d->height = margin + line_height + caption_gap + int(d->lines.size()) * line_height + margin +
              button_h + margin;
  d->pixels.assign(size_t(d->width) * d->height, face);

  const placement at = place(display, screen, request.owner, d->width, d->height);
  const int x = at.x, y = at.y;
  d->window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(d->width),
                                  unsigned(d->height), 1, BlackPixel(display, screen),
                                  WhitePixel(display, screen));
  XStoreName(display, d->window, d->caption.c_str());
  set_dialog_type(display, d->window);
  XClassHint class_hint{const_cast<char*>("message_box"), const_cast<char*>("MessageBox")};
  XSetClassHint(display, d->window, &class_hint);
  XSizeHints* size = XAllocSizeHints();
  // Static gravity: the position is the box's own, not its frame's, so the
  // box is centred on the owner's client area whatever frames the window
  // manager draws.
  size->flags = PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  size->win_gravity = StaticGravity;
  size->x = x;
  size->y = y;
  size->width = size->min_width = size->max_width = d->width;
  size->height = size->min_height = size->max_height = d->height;
  XSetWMNormalHints(display, d->window, size);
  XFree(size);
  if (request.owner) XSetTransientForHint(display, d->window, request.owner);
  d->delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, d->window, &d->delete_window, 1);
  XSelectInput(
      display, d->window,
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  d->image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                          reinterpret_cast<char*>(d->pixels.data()), unsigned(d->width),
                          unsigned(d->height), 32, 0);
  XMapRaised(display, d->window);
  XFlush(display);
  return d;
}

x_dialog_answer x_dialog_poll(x_dialog* d) {
  while (d->answer == x_dialog_answer::none && XPending(d->display)) {
    XEvent event;
    XNextEvent(d->display, &event);
    on_event(*d, event);
  }
  return d->answer;
}

int x_dialog_fd(const x_dialog* d) { return ConnectionNumber(d->display); }

void x_dialog_close(x_dialog* d) {
  if (!d) return;
  if (d->image) {
    d->image->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(d->image);
  }
  XDestroyWindow(d->display, d->window);
  XCloseDisplay(d->display);
  delete d;
}
