// Wakes the terminal host's thread from its wait on the keyboard: for a
// changed page, a box to show, a resized terminal or the end of the process.
#pragma once

// Once, on the host's thread, before the first wait.
void terminal_wake_start();
// Any thread, and signal handlers: the next wait returns at once.
void terminal_wake();
// The descriptor to wait on, readable after terminal_wake; -1 before the start.
int terminal_wake_fd();
// Takes the wake-ups that came (the host's thread, after its wait).
void terminal_wake_clear();
// The main loop's screen tick: wakes the host when the page's cells or the
// cursor changed since the last tick.
void terminal_wake_on_page_change();
