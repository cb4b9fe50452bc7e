// What the window needs from X beyond freeglut: the close button without
// the window being destroyed, every key event with its modifiers in order
// (Pause, Break and Shift+Tab included), the clipboard, scan codes, size hints and full
// screen without a window manager.
#pragma once
#include <X11/Xlib.h>

struct x11_extras {
  Display* glut_display = nullptr;   // freeglut's connection
  Display* key_display = nullptr;    // our own connection for key events
  Window window = 0;                 // the program window
  Atom delete_window = 0;            // WM_DELETE_WINDOW
  bool wm_fullscreen = false;        // a window manager that does full screen is running
  Time last_key_time = CurrentTime;  // server time of the last key event
};
extern x11_extras g_x11;

// Hooks the close button and opens the key connection for the current
// freeglut window; false when the key connection cannot be made.
bool x11_extras_start();
// Takes close requests off freeglut's queue (none is ever left to freeglut).
void x11_take_close_requests();
// Delivers the key events waiting on our connection, and serves the
// selection events of the clipboard's helper window (x_selection.h).
void x11_pump_keys();
// Minimum and maximum window size (both the given size when fixed).
void x11_set_size_limits(int width, int height, bool fixed);
// Full screen on our own when no window manager does it: the window takes
// the whole screen at (0, 0).
void x11_cover_screen();
