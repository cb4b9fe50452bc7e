// The program window: freeglut with GLEW, 640 x 400, the render timer, the
// display callback that presents the newest render, reshape, full screen,
// the key callbacks, paste and copy, and the display thread's own event
// loop. The same code serves both systems; what freeglut leaves to the
// system (close button, keys, icon, size limits, the clipboard, waiting)
// is in window_system.h.
//
// Sections: window state; key callbacks; full screen; callbacks; the event
// loop; window creation.
//
// The display thread runs its own loop around glutMainLoopEvent (freeglut's
// glutMainLoop would let it destroy the window on a close request): each
// pass takes close requests, delivers key events, serves message boxes,
// types the next keys of a paste, lets freeglut handle its events and
// timers, then waits on the window system and the box channel until the
// render timer is due.
//
// Idle costs nothing but the timer's ticks: the timer asks for a redisplay
// only when a new render was published, a full-screen change waits or the
// window was resized; freeglut calls the display callback on its own when
// the window is exposed. So every display callback draws and presents.
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <vector>

#include "platform/plat_process.h"
#include "platform/plat_time.h"
#include "runtime/run/host_api.h"
#include "hosts/window/gl_present.h"
#include "hosts/window/window_host.h"
#include "hosts/window/host_dialogs.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_paste.h"
#include "hosts/window/window_system.h"

namespace {

// ---- window state ----

struct window_state {
  double render_rate = 60;  // renders per second of the render timer
  int window_w = 640;       // client size last reported by reshape
  int window_h = 400;
  bool reshape_pending = false;  // we asked for a new size; no other change until it comes
  bool resized = false;          // reshape happened: redraw even without a new render
  int render_w_seen = 0;         // size of the render shown last
  int render_h_seen = 0;
  int64_t drawn_render = -1;   // published render number drawn last
  bool front_current = false;  // the window shows the texture's render whole, in front_view
  view_rect front_view{};      // where that render lies in the window
  int timer_due_ms = 0;        // freeglut's elapsed time at which the timer fires next
  int next_tick_ms = 0;        // freeglut's elapsed time before which no tick may come
  bool timer_armed = false;    // a render timer is registered with freeglut
  bool in_display = false;     // re-entry guard of the display callback
};
window_state g_window;

// ---- key callbacks ----

void route(uint32_t code, bool down) {
  if (!down) {
    key_up(code);
    return;
  }
  // While a message box is open the program window takes no keys.
  if (host_dialog_open()) return;
  switch (window_edit_key(code)) {
    case window_edit::paste:
      window_clipboard_paste(false);
      return;
    case window_edit::copy:
      window_clipboard_copy(window_screen_text("\n"));
      return;
    case window_edit::none:
      if (!window_paste_defer(code)) key_down(code);
      return;
  }
}

// The middle button pastes the selection (X's PRIMARY); the program takes
// no other mouse input.
void mouse(int button, int state, int, int) {
  if (button == GLUT_MIDDLE_BUTTON && state == GLUT_DOWN && !host_dialog_open())
    window_clipboard_paste(true);
}

// ---- full screen ----

void enter_fullscreen() {
  window_set_size_limits(0, 0, false);
  window_enter_fullscreen();
}

void leave_fullscreen(int render_w, int render_h) {
  window_leave_fullscreen();
  const int scale = window_scale();
  window_set_size_limits(render_w * scale, render_h * scale, true);
  glutReshapeWindow(render_w * scale, render_h * scale);
}

// ---- callbacks ----

void display() {
  window_state& w = g_window;
  if (w.in_display) return;
  w.in_display = true;
  // Whether the render is new does not matter here: the presentation knows
  // the render its texture holds.
  const int chosen = render_select();
  if (chosen < 0) {
    w.in_display = false;
    return;
  }
  // Called for a new render, a full-screen change, a reshape or an
  // exposure: draw in every case (an exposed window has lost its picture).
  const int64_t published = g_canvases.published_render.load();
  const int32_t request = g_canvases.fullscreen.request.load();
  const render_canvas& canvas = g_canvases.canvases[chosen];
  const int render_w = int(canvas.width), render_h = int(canvas.height);

  // The window follows the render size while windowed, times the screen's
  // whole scale factor.
  if (g_canvases.fullscreen.mode.load() == 0 && request == -1) {
    w.render_w_seen = render_w;
    w.render_h_seen = render_h;
    const int scale = window_scale();
    const int want_w = render_w * scale, want_h = render_h * scale;
    if (!w.reshape_pending && (w.window_w != want_w || w.window_h != want_h)) {
      window_set_size_limits(want_w, want_h, true);
      glutReshapeWindow(want_w, want_h);
      glutPostRedisplay();
      w.reshape_pending = true;
    }
  }
  // One full-screen request at a time.
  if (!w.reshape_pending && request != -1) {
    if (request == 0) {
      if (g_canvases.fullscreen.mode.load() != 0) {
        w.reshape_pending = true;
        leave_fullscreen(render_w, render_h);
        glutPostRedisplay();
      }
      g_canvases.fullscreen.mode.store(0);
    } else {
      if (g_canvases.fullscreen.mode.load() == 0) enter_fullscreen();
      g_canvases.fullscreen.mode.store(request);
    }
    g_canvases.fullscreen.request.store(-1);
  }

  w.resized = false;
  const view_rect view =
      view_rect_compute(w.window_w, w.window_h, render_w, render_h,
                        g_canvases.fullscreen.mode.load(), g_canvases.fullscreen.smooth.load());
  present_draw(canvas, view, w.window_w, w.window_h);
  w.drawn_render = published;
  const bool paused = program_paused();
  if (!paused) glutSwapBuffers();
  w.front_current = !paused && !w.reshape_pending;
  w.front_view = view;
  w.in_display = false;
}

bool same_view(const view_rect& a, const view_rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.smooth == b.smooth && a.bars == b.bars;
}

// A new render while the window shows the one before it whole: drawn and
// shown only where it changed. False when the display callback has to draw
// it whole (or nothing new was published).
bool show_changes() {
  window_state& w = g_window;
  if (!w.front_current || w.reshape_pending || w.resized ||
      g_canvases.fullscreen.request.load() != -1 || program_paused())
    return false;
  const int64_t published = g_canvases.published_render.load();
  bool changed = false;
  const int chosen = render_select(changed);
  if (chosen < 0) return false;
  if (!changed) {  // the newest render is the one the window shows
    w.drawn_render = published;
    return true;
  }
  const render_canvas& canvas = g_canvases.canvases[chosen];
  const int render_w = int(canvas.width), render_h = int(canvas.height);
  if (render_w != w.render_w_seen || render_h != w.render_h_seen) return false;
  const view_rect view =
      view_rect_compute(w.window_w, w.window_h, render_w, render_h,
                        g_canvases.fullscreen.mode.load(), g_canvases.fullscreen.smooth.load());
  if (!same_view(view, w.front_view)) return false;
  if (!present_changes(canvas, view, w.window_w, w.window_h)) return false;
  w.drawn_render = published;
  return true;
}

// Something the display callback has to draw: a render newer than the one
// drawn, a full-screen request, a reshape.
bool redraw_due() {
  const window_state& w = g_window;
  return g_canvases.published_render.load() != w.drawn_render ||
         g_canvases.fullscreen.request.load() != -1 || w.resized;
}

void timer(int);

// Arms the render timer `interval_ms` from now.
void arm_timer(int interval_ms) {
  glutTimerFunc(unsigned(interval_ms), timer, 0);
  g_window.timer_armed = true;
  // freeglut stamps the timer with its own clock before this reading, so
  // waiting until then never wakes the loop before the timer is due.
  g_window.timer_due_ms = glutGet(GLUT_ELAPSED_TIME) + interval_ms;
}

// The render timer ticks only while something is to be drawn: the event
// loop ticks it (at once, or armed for when it may) when a render is
// published (the screen update's hook wakes the loop), a full-screen request
// comes or the window was resized; with nothing to draw the display thread
// sleeps on its connections alone. Ticks come at most render_rate a second.
void timer(int) {
  g_window.timer_armed = false;
  if (!redraw_due()) return;
  if (!show_changes()) glutPostRedisplay();
  int interval_ms = int(1000 / g_window.render_rate);
  plat_sleep_ms(4);
  interval_ms -= 4;
  if (interval_ms <= 0) interval_ms = 1;
  g_window.next_tick_ms = glutGet(GLUT_ELAPSED_TIME) + interval_ms;
}

void reshape(int width, int height) {
  g_window.window_w = width;
  g_window.window_h = height;
  g_window.reshape_pending = false;
  g_window.resized = true;
  g_window.front_current = false;
  present_reset_mode();
}

// ---- the event loop ----

[[noreturn]] void event_loop() {
  for (;;) {
    window_take_input();
    host_dialogs_serve();
    if (!host_dialog_open()) window_paste_feed();
    glutMainLoopEvent();
    // The queues were emptied above; what came since and was read already
    // would not wake the wait below.
    if (window_events_waiting()) continue;
    if (!g_window.timer_armed && redraw_due()) {
      const int wait = g_window.next_tick_ms - glutGet(GLUT_ELAPSED_TIME);
      if (wait <= 0) {
        timer(0);
        continue;  // freeglut draws a posted redisplay on the next pass
      }
      arm_timer(wait);
    }
    // Sleep until a window event, a message box request, a published render,
    // room for a paste's next key (window_paste.cpp's watcher wakes us) or
    // the armed render timer; at least 1 ms so that a timer freeglut
    // finds not quite due yet is never waited for in a busy loop.
    int wait_ms = -1;
    if (g_window.timer_armed) {
      wait_ms = g_window.timer_due_ms - glutGet(GLUT_ELAPSED_TIME);
      if (wait_ms < 1) wait_ms = 1;
    }
    window_wait(wait_ms);
  }
}

// ---- window creation ----

void run(int argc, char** argv) {
  if (!window_display_available(true)) plat_exit(1);
  // freeglut takes its own options out of the arguments: give it a copy.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  int count = argc;
  window_system_prepare();
  glutInit(&count, args.data());
  // No multisampling: the one rectangle is drawn without it anyway, and a
  // multisampled buffer would be resolved whole for every picture shown,
  // even for one changed cell.
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(640, 400);
  if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) {
    std::fprintf(stderr, "window: the display offers no double-buffered RGBA mode with depth\n");
    plat_exit(1);
  }
  glutCreateWindow("Untitled");
  window_system_start();

  const GLenum glew = glewInit();
  if (glew != GLEW_OK) alert_text(reinterpret_cast<const char*>(glewGetErrorString(glew)));

  glutDisplayFunc(display);
  arm_timer(8);
  glutMouseFunc(mouse);
  glutReshapeFunc(reshape);
  window_paste_set_wake(window_wake);
  event_loop();
}

}  // namespace

void window_expose() { display(); }

// ---- the key connection's entry point ----

void window_key(uint32_t code, bool down) { route(code, down); }

void window_paste_menu() {
  if (!host_dialog_open()) window_clipboard_paste(false);
}

void window_copy_menu() {
  if (!host_dialog_open()) window_clipboard_copy(window_screen_text("\n"));
}

const display_host window_host = {
    .name = "OpenGL window",
    .run = run,
    .draws_pixels = true,
    .before_exit = nullptr,
    .dialog = host_dialogs_provide,
    .render_published = window_wake,
};
