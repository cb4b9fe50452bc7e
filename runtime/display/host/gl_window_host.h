// The OpenGL window as the runtime's display host: a fixed-size freeglut
// window that shows the screen frames, turns X key events into key_down and
// key_up, shows message boxes and reports its close button.
#pragma once
#include "runtime/control/startup.h"

extern const display_host gl_window_host;
