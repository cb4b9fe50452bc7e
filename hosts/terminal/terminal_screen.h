// The displayed text page on the terminal: its cells in the 16 colours
// with blink, the cursor at its cell, only changed cells written.
#pragma once

// Once, after the terminal is set up: colours and the first full draw.
void terminal_screen_start();
// Writes the cells and cursor that changed since the last call; with
// `again`, every cell (after a resize or a box). Shows a one-line notice
// instead while the terminal is smaller than the page. Returns true when
// anything was written.
bool terminal_screen_draw(bool again);
// True while the terminal is too small for the page.
bool terminal_screen_too_small();
