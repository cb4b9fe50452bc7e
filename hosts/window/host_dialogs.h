// Message boxes for any thread, shown by the display thread. A caller on
// another thread hands its box over and waits for the answer; on the display
// thread itself the box runs at once. X11: host_dialogs.cpp with its own box
// windows (x_dialog.cpp); Windows: win32_dialogs.cpp with MessageBoxA.
#pragma once
#include <cstdint>

// The window host's dialog provider (display_host::dialog). Until
// host_dialogs_start, a box answers No or OK by itself.
int host_dialogs_provide(const char* text, const char* caption, uint32_t style);
// Boxes are shown from now on, owned by the window `owner` (an X window or
// an HWND) on `display_name` (X only). `wake` (display-thread loop's
// wake-up, callable from any thread) is called after a box is asked for, so
// a loop asleep at rest serves it at once.
void host_dialogs_start(const char* display_name, uintptr_t owner, void (*wake)());
// True once host_dialogs_start has run: a box is shown for real.
bool host_dialogs_ready();
// Display thread: opens a waiting box, or serves the open one.
void host_dialogs_serve();
// True while a box is open (keys of the program window are not delivered).
bool host_dialog_open();
// A descriptor to wait on while a box is open; -1 when none.
int host_dialogs_fd();
