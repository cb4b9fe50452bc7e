// Message boxes as top-level windows of the window system, driven by the
// caller's event loop: open, poll until answered, close. One thread (the
// display thread) uses a box from open to close.
#pragma once
#include <cstdint>

enum class x_dialog_answer { none, ok, yes, no };

struct x_dialog_request {
  const char* text = "";                 // lines separated by '\n'
  const char* caption = "";              // the window title, also the first row of the box
  bool yes_no = false;                   // Yes and No buttons; otherwise OK
  const uint8_t* glyphs_8x16 = nullptr;  // 256 glyphs, 128 bytes each, 0 or 255 per pixel
  const char* display_name = nullptr;    // window-system display; nullptr: the default
  unsigned long owner = 0;               // the window the box belongs to; 0 when none
};

struct x_dialog;

// Makes and shows the box; nullptr when no window can be made.
x_dialog* x_dialog_open(const x_dialog_request& request);
// Handles the box's pending events; the answer once given, else none.
// Yes/No boxes ignore their close button; an OK box takes it as OK.
x_dialog_answer x_dialog_poll(x_dialog* box);
// A descriptor that becomes readable when the box has events.
int x_dialog_fd(const x_dialog* box);
// Removes the box and frees it.
void x_dialog_close(x_dialog* box);
