// Keys typed faster than the program reads them: a paste, or keys typed
// while the program is busy. The runtime's key queue holds 15 keystrokes
// and drops the rest, so the host keeps what does not fit and hands it on
// as the queue drains, in the order typed.
#pragma once
#include <cstdint>

// A key as from wget_wch (see terminal_key): handed on at once when no
// earlier key is kept and the queue has room, else kept. Ctrl+C is never
// kept: it ends the program however much is waiting.
void terminal_typeahead_key(uint32_t key, bool is_code, bool alt);
// Hands on kept keys while the queue has room.
void terminal_typeahead_feed();
// True while keys are kept: the host then looks again soon, as nothing
// tells it when the program takes a key from the queue.
bool terminal_typeahead_waiting();
