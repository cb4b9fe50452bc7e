// A copy of what the program prints on the screen, as text, for a front end
// that keeps a transcript. The program thread calls the installed tap as it
// prints on a screen page: each character, each line end, and each
// character INPUT takes back. Page copies (INPUT's scratch pages) are not
// tapped.
#pragma once
#include <cstdint>

struct screen_tap {
  void (*glyph)(uint8_t c);  // a character printed at the cursor
  void (*line_end)();        // the line ends (PRINT's new line, CR or LF)
  void (*take_back)();       // INPUT took back the last character typed
};

// Installs the tap; nullptr removes it.
void screen_tap_set(const screen_tap* tap);

void screen_tap_glyph(uint8_t c);
void screen_tap_line_end();
void screen_tap_take_back();
