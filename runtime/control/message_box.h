// Message boxes. Every box writes its caption and each line of its text to
// standard error (unless that is turned off, or it is one of many alike), then asks the installed
// dialog provider (the window host) for an answer. Without a provider the box answers No (Yes/No
// boxes) or OK.
#pragma once
#include <cstdint>

using dialog_provider = int (*)(const char* text, const char* caption, uint32_t style);

// Installs the provider that shows boxes for real; nullptr removes it.
void message_box_set_provider(dialog_provider provider);
// True once a provider is installed (any thread).
bool message_box_has_provider();

// Whether boxes are also written to standard error (on by default); a
// front end that shows the screen on the terminal of standard error turns
// it off.
void message_box_set_log(bool on);
bool message_box_log_enabled();

// Boxes alike (the same caption and text) flood the log when a program
// meets one error row after row: of each kind, the first 3 copies in a
// stretch of the log are written (with their detail), the rest only
// counted. The flush ends a stretch: one line per kind held back,
// "\u2026 N more alike: <caption>, <first line of text>". Any thread.
void message_box_log_flush();
// Forgets the boxes counted so far without writing anything (tests).
void message_box_log_reset();
// For a provider that writes its answer beside the copy: false while the
// box being answered was held back as one of many alike.
bool message_box_copy_written();

// Shows a box and returns the button pressed (id_ok, id_yes, id_no). A
// detail, when given, follows the box's copy on standard error as a
// "wcmerge: " line; the box itself shows only its text.
int message_box(const char* text, const char* caption, uint32_t style,
                const char* detail = nullptr);

// "Alert" box with an OK button.
void alert_text(const char* text);
// The signed integer n, formatted with "%d", as alert_text shows it.
void alert_number(int32_t n);
