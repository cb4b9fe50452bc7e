// What the areas above control lend it. Control calls nothing above it by
// name: the files write out what the program wrote before the user is
// asked anything, and the run layer ends the process, through these.
#pragma once

using control_hook = void (*)();

// Adds a function to run before the program thread waits for the user (a
// box, a key); adding one twice keeps one. At most four.
void control_on_user_wait(control_hook hook);
// Runs those functions when called on the program thread; on any other
// thread (a box from the screen update or the window) does nothing, so the
// program's files are only ever touched by the thread that writes them.
void control_before_user_waits();

// Marks the calling thread as the program thread (the program thread at its
// start; start-up and tests for the thread that plays it).
void control_mark_program_thread();
// No thread is the program thread (before the program thread starts).
void control_clear_program_thread();
bool control_on_program_thread();

// Installs what ends the process (the run layer's process_exit).
void control_set_end_process(void (*end)(int code));
// Ends the process with `code`: through the installed function, or, where
// none is installed (unit tests, fuzz targets), after the count of boxes
// held back.
[[noreturn]] void control_end_process(int code);
