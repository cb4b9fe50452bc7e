// The error model: raise_error, the critical codes, dispatch_error and the
// message table.
#include "runtime/control/error.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/control/flags.h"
#include "runtime/control/hooks.h"
#include "runtime/control/message_box.h"

error_state g_error;

namespace {
// Cleared by raise_error for each new error and moved out by dispatch_error before its Yes/No box.
std::string g_hint;  // what the pending error concerns; program thread only
}

void error_hint_set(const std::string& text) {
  // Only the first hint given while an error is pending is kept; a hint given with no error
  // pending is dropped.
  if (g_error.error_pending != 0 && g_hint.empty()) g_hint = text;
}

namespace {

struct critical_entry {
  int32_t code;
  const char* caption;
  const char* text;
};

// The codes raise_error itself ends the process for, each with its box's caption and text; several
// codes share a text and differ only in the caption's number.
const critical_entry critical_table[] = {
    {11, "Critical Error", "Division by zero"},
    {256, "Critical Error", "Out of stack space"},
    {257, "Critical Error #1", "Out of memory"},
    {259, "Critical Error", "Cannot find dynamic library file"},
    {260, "Critical Error", "Sub/Function does not exist in dynamic library"},
    {261, "Critical Error", "Sub/Function does not exist in dynamic library"},
    {270, "Critical Error", "_GL command called outside of SUB _GL's scope"},
    {271, "Critical Error", "END/SYSTEM called within SUB _GL's scope"},
    {502, "Critical Error #2", "Out of memory"},
    {503, "Critical Error #3", "Out of memory"},
    {504, "Critical Error #4", "Out of memory"},
    {505, "Critical Error #5", "Out of memory"},
    {506, "Critical Error #6", "Out of memory"},
    {507, "Critical Error #7", "Out of memory"},
    {508, "Critical Error #8", "Out of memory"},
    {509, "Critical Error #9", "Out of memory"},
    {510, "Critical Error #10", "Out of memory"},
    {511, "Critical Error #11", "Out of memory"},
    {512, "Critical Error #12", "Out of memory"},
    {513, "Critical Error #13", "Out of memory"},
    {514, "Critical Error #14", "Out of memory"},
    {515, "Critical Error #15", "Out of memory"},
    {516, "Critical Error #16", "Out of memory"},
    {517, "Critical Error #17", "Out of memory"},
    {518, "Critical Error #18", "Out of memory"},
};

// A linear search, nullptr for a code not listed; both error_is_critical and raise_error use it.
const critical_entry* find_critical(int32_t code) {
  for (const auto& e : critical_table)
    if (e.code == code) return &e;
  return nullptr;
}

struct message_entry {
  uint32_t code;
  const char* text;
};

// The message shown for each non-critical error number; error_message falls back to "Unprintable
// error" for any code not listed.
const message_entry message_table[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
    {314, "_ASSERT failed"},
    {315, "_ASSERT failed (check console for description)"},
};

// Formats into a buffer sized by a measuring pass; exits on failure.
template <class... Args>
char* format_alloc(const char* format, Args... args) {
  // A null buffer with size 0 makes snprintf return the length it would write; a negative length
  // means the format failed.
  int n = std::snprintf(nullptr, 0, format, args...);
  // One byte more than the measured length holds the terminating null; the caller frees the buffer
  // with std::free.
  char* buffer = n < 0 ? nullptr : static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  // Both a failed format and a failed allocation call control_end_process(0).
  if (!buffer) control_end_process(0);
  std::snprintf(buffer, static_cast<size_t>(n) + 1, format, args...);
  return buffer;
}

}  // namespace

bool error_is_critical(int32_t code) { return find_critical(code) != nullptr; }

const char* error_message(uint32_t code) {
  for (const auto& e : message_table)
    if (e.code == code) return e.text;
  return "Unprintable error";
}

void raise_error(int32_t code) {
  // Critical codes skip the record entirely: the box is shown at once and control_end_process(0)
  // is called.
  if (const critical_entry* e = find_critical(code)) {
    control_before_user_waits();
    message_box(e->text, e->caption, mb_systemmodal);
    control_end_process(0);
  }
  // The first error wins: a second raise before dispatch_error leaves the first code and its hint
  // in place.
  if (g_error.error_pending != 0) return;
  if (code <= 0) code = 5;
  g_error.error_pending = static_cast<uint32_t>(code);
  // A hint given for an earlier error must not attach to this one; error_hint_set fills it afresh
  // after this point.
  g_hint.clear();
  // The release store makes error_pending visible to a thread that reads event_pending with
  // acquire.
  g_flags.event_pending.store(1, std::memory_order_release);
}

void dispatch_error() {
  const uint32_t code = g_error.error_pending;
  // Codes 300 to 315 take no handler and offer no Continue: their box only has OK.
  const bool fatal = code >= 300 && code <= 315;
  // The handler is entered only when one is set and not already running, so an error inside the
  // handler falls through to the dialog.
  if (g_error.handler_active && !g_error.in_handler && !fatal) {
    // A program body with an error handler finds handler_jump set and
    // continues there; the merge program installs none.
    g_error.last_error = static_cast<int32_t>(code);
    g_error.error_pending = 0;
    g_error.last_error_line = g_error.last_line_label;
    g_error.handler_jump = 1;
    return;
  }
  // The line inside an included file is preferred; the place shows that file's name only when both
  // the line and the name are set.
  const uint32_t line =
      g_error.error_include_line != 0 ? g_error.error_include_line : g_error.error_line;
  const char* place = g_error.error_include_line != 0 && g_error.error_include_file
                          ? g_error.error_include_file
                          : "main module";
  char* text = format_alloc("Line: %u (in %s)\n%s%s", line, place, error_message(code),
                            fatal ? "" : "\nContinue?");
  char* caption = format_alloc("%s%u", fatal ? "Critical Error #" : "Unhandled Error #", code);
  // The lines written so far are on disk while the dialog is shown.
  control_before_user_waits();
  if (fatal) {
    message_box(text, caption, mb_ok, g_hint.c_str());
    control_end_process(0);
  }
  // The local keeps the hint for the box; clearing the moved-from string leaves it empty, so
  // error_hint_set can fill it for the next error.
  const std::string hint = std::move(g_hint);
  g_hint.clear();
  int answer = message_box(text, caption, mb_systemmodal | mb_yesno, hint.c_str());
  std::free(text);
  std::free(caption);
  // Only Yes lets the program go on; No, or OK from a box that answers with it, requests the end
  // and parks this thread for good.
  if (answer == id_no || answer == id_ok) {
    request_end();
    stop_program_thread();
  }
  // Reached only after Yes, so the statement frame continues with no error pending.
  g_error.error_pending = 0;
}

// Only the record is reset; the pending hint is left as it is.
void error_reset() { g_error = error_state{}; }
