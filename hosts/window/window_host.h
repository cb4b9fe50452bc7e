// The OpenGL window as the runtime's display host: a fixed-size freeglut
// window that shows the screen renders, turns X key events into key_down and
// key_up, shows message boxes and reports its close button.
#pragma once
#include "runtime/run/host_api.h"

extern const display_host window_host;

// True when the X display can be opened; with say_why, one line on
// standard error tells why not.
bool window_display_available(bool say_why);
