// The displayed text page on the terminal: its cells in the 16 colours
// with blink, the cursor at its cell, only changed cells written. A
// terminal one row short of the page (80 x 24, the usual default) shows the
// rows that hold the cursor: rows 1-24, or 2-25 while the cursor is on 25.
#pragma once

// Once, after the terminal is set up: colours (none when NO_COLOR is set
// and not empty) and the first full draw.
void terminal_screen_start();
// Writes the cells and cursor that changed since the last call; with
// `again`, every cell (after a resize or a box). Shows a one-line notice
// instead while the terminal is too small. Returns true when anything was
// written.
bool terminal_screen_draw(bool again);
// True while the terminal is too small to show the page: narrower than it,
// or more than one row shorter.
bool terminal_screen_too_small();
// The part of the terminal the page is shown in, from its top left corner:
// the page's size, or the terminal's where that is smaller.
void terminal_screen_area(int& rows, int& columns);
