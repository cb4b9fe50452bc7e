// What the shared window code (gl_window.cpp, gl_present.cpp) asks of the
// window system under freeglut: x11_window.cpp on Linux, win32_window.cpp on
// Windows. All of it runs on the display thread but window_wake.
#pragma once
#include <string>

// Before glutInit: settings for the OpenGL driver.
void window_system_prepare();
// Right after glutCreateWindow, its context current: takes over the close
// button and the keys, sets the icon and the fixed 640 x 400 size, and
// starts the message boxes (owned by the window, woken by window_wake).
void window_system_start();
// The whole factor the window shows the render at while windowed: the
// screen's scale rounded down (2 at 200 % or 250 %) on Windows, 1 on X.
int window_scale();
// Minimum and maximum client size (both the given size when fixed).
void window_set_size_limits(int width, int height, bool fixed);
// Full screen on, and off again (the caller then sets the size it wants).
void window_enter_fullscreen();
void window_leave_fullscreen();
// One pass of the event loop, before freeglut's own: takes close requests
// and delivers key events that freeglut does not see.
void window_take_input();
// True when events arrived since they were last taken and are already
// read, so that waiting would not see them.
bool window_events_waiting();
// Sleeps until a window event, a message box request, window_wake or
// `wait_ms` (-1: no limit) has passed.
void window_wait(int wait_ms);
// Wakes window_wait from any thread: a render was published or a box was
// asked for.
void window_wake();
// Whether part of the back buffer can be copied to the front, and the copy
// (window coordinates, y up as OpenGL counts).
bool window_can_copy_to_front();
void window_copy_to_front(int x, int y, int width, int height);
// Asks for the clipboard's text (with `primary`, the selection the middle
// button pastes on X; nothing on Windows); the text is typed through
// window_paste_start when it comes, at once or in a later pass of the
// loop. Nothing happens when the clipboard holds no text.
void window_clipboard_paste(bool primary);
// Puts `text` (UTF-8, lines ended by LF) on the clipboard, the lines
// ended as the system's text is.
void window_clipboard_copy(const std::string& text);

// Offered to the window system by gl_window.cpp: draws the newest render at
// once, for a window that lost its picture while the event loop cannot run
// (a message box of the display thread's own is open).
void window_expose();
