// What a front end asks about the program and its threads, and what it asks
// of them, without reading the control flags (flags.h) itself.
#pragma once
#include <cstdint>

// Every thread must stop: the exit sequence has begun.
bool program_stopping();
// The program is held by the Pause key.
bool program_paused();
// The program waits for a key at "Press any key to continue".
bool program_waits_at_end();

// How many times what the program waits for a key in has changed; a front
// end that types reads it, types what is wanted, then sleeps on it.
uint32_t key_wait_changes();
// Sleeps until the count of changes is no longer `seen`.
void key_wait_changes_await(uint32_t seen);
// INPUT statements begun so far, each wanting a line.
uint32_t inputs_begun();

// The signal that asked the program to end, or 0.
int32_t stop_signal_received();

// The user asks to close (`bit`: 1 the close button, 2 a stop signal): sets
// it in the close request and wakes the main loop. Not from a signal handler.
void request_close(uint32_t bit);
