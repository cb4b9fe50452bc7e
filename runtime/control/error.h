// The BASIC error model. Runtime operations record an error with
// raise_error and return a neutral value; the statement frame reports it.
#pragma once
#include <cstdint>
#include <string>

struct error_state {
  uint32_t error_pending = 0;                // error raised and not yet dispatched; 0 when none
  int32_t last_error = 0;                    // ERR: last error that entered the handler
  double last_error_line = 0;                // ERL: line label value at that moment
  double last_line_label = 0;                // last numbered line label passed
  uint32_t error_line = 0;                   // line of the statement just executed
  uint32_t error_include_line = 0;           // line inside an included file; 0 in the main module
  const char* error_include_file = nullptr;  // name of that file
  int32_t handler_active = 0;                // ON ERROR target set
  int32_t in_handler = 0;                    // the handler is running
  int32_t handler_jump = 0;                  // set by dispatch_error: jump to the handler
};
extern error_state g_error;

// Message box styles and answers, with the values the dialogs speak.
constexpr uint32_t mb_ok = 0x0;
constexpr uint32_t mb_yesno = 0x4;
constexpr uint32_t mb_systemmodal = 0x1000;
constexpr int id_ok = 1;
constexpr int id_yes = 6;
constexpr int id_no = 7;

// Records a BASIC error. Critical codes show their box and end the process
// with exit code 0. Otherwise the first error of a statement wins; 0 and
// negative codes become 5. Sets event_pending.
void raise_error(int32_t code);

// Shows the unhandled-error dialog for error_pending (or enters a handler).
// Returns when the program may go on; No ends the program.
void dispatch_error();

// True when the code ends the process from raise_error itself.
bool error_is_critical(int32_t code);

// The message of an error number; "Unprintable error" when there is none.
const char* error_message(uint32_t code);

// Returns the error state to its start-up value (tests).
void error_reset();

// A line for standard error that tells what the pending error concerns
// (which file, where); written after the dialog's own copy. An error raised
// later replaces the pending one's hint with none.
void error_hint_set(const std::string& text);
