// The screen the probe shows: solid blocks in several colours and text, so
// a screenshot can be compared with the render pixel for pixel.
#pragma once

// Prints the probe's screen on write_page (program thread, or a test).
void probe_draw_screen();
