// The message box a front end shows for another thread: one request at a
// time, owned by the runtime. The thread that raises a box hands it over and
// waits; the front end's thread takes it, shows it and answers it. The front
// end's wake-up runs after a box is asked for, so a loop asleep at rest shows
// it at once.
#pragma once
#include <cstdint>
#include <string>

struct dialog_request {
  std::string text;
  std::string caption;
  uint32_t style = 0;
};

// The front end's wake-up, callable from any thread; nullptr: none.
void dialog_request_set_wake(void (*wake)());

// What a box's asker does when the process is stopping before the answer.
enum class dialog_stop : uint8_t {
  wait,     // waits for the answer all the same
  give_up,  // takes No (Yes/No boxes) or OK without one
};
// Any thread but the front end's: asks for the box once the one asked before
// is answered, wakes the front end and waits for the answer (id_ok, id_yes,
// id_no).
int dialog_request_ask(const char* text, const char* caption, uint32_t style, dialog_stop stop);
// Front end's thread: the box asked for and not answered yet, or nullptr.
// The same box until dialog_request_answer (also after its asker gave up).
const dialog_request* dialog_request_waiting();
// Front end's thread: answers the box dialog_request_waiting gave.
void dialog_request_answer(int id);
