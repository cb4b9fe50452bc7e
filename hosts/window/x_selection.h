// The X clipboard for the window: CLIPBOARD (and PRIMARY, the middle
// button's selection) through an unmapped helper window on the key
// connection (x11_extras.h), served from the display thread's loop.
#pragma once
#include <X11/Xlib.h>

#include <string>

// Creates the helper window on g_x11.key_display; false when there is no
// key connection (paste and copy then do nothing).
bool x_selection_start();
// Asks the owner of CLIPBOARD (PRIMARY when `primary`) for its text as
// UTF8_STRING (then STRING) and waits for it, two seconds at most; the
// text is typed (window_paste_start). A reply in parts (INCR) is refused.
void x_selection_paste(bool primary);
// Takes CLIPBOARD with `text` (UTF-8) as of `time` (the key's); the text is
// offered as UTF8_STRING and STRING until another program takes it.
void x_selection_copy(const std::string& text, Time time);
// Handles a selection event of the key connection (request, clear,
// notify); false for any other event.
bool x_selection_event(const XEvent& event);
