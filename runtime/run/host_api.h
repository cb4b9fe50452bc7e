// What a front end (hosts/*) may call of the runtime, and the one runtime
// header it includes. A front end is a display_host record that
// runtime_main installs; beyond its callbacks it calls only what this list
// names, each with the thread it may be called on. The layers check
// (tools/layers/check_layers.py) holds the hosts to both: no other runtime
// header is included, and no runtime symbol but these is used.
//
// The headers below give the records, constants and declarations; what a
// call does in full is said where it is declared.
#pragma once

#include "runtime/control/diagnostic.h"
#include "runtime/control/dialog_request.h"
#include "runtime/control/error.h"
#include "runtime/control/message_box.h"
#include "runtime/control/program_state.h"
#include "runtime/control/wake.h"
#include "runtime/display/canvas.h"
#include "runtime/display/glyph.h"
#include "runtime/display/view_rect.h"
#include "runtime/run/startup.h"
#include "runtime/screen/cp437.h"
#include "runtime/screen/input_statement.h"
#include "runtime/screen/key_queue.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_tap.h"
#include "runtime/screen/text_page.h"

// ---- the front end and the end of the process (run/startup.h) ----
//   display_host      the front end's record of callbacks; screen_tap its
//                     transcript's (screen/screen_tap.h)
//   process_exit      ends the process with a status, the host's last word
//                     first; any thread
//
// ---- the program's state (control/program_state.h) ----
//   program_stopping, program_paused, program_waits_at_end
//                     what the program is doing; any thread
//   key_wait_changes, key_wait_changes_await, inputs_begun
//                     when the program waits for a key and how many INPUT
//                     statements began: a front end that types sleeps on it
//   stop_signal_received  the signal that ended the run, or 0
//   request_close     the close button (1) or a stop signal (2); not from a
//                     signal handler
//
// ---- keys (screen/keyboard.h, screen/key_queue.h) ----
//   key_down, key_up  a key by its scan code (key_* constants), pressed or
//                     released; the front end's thread
//   key_device_event  a key as the system's device reports it (the window)
//   key_is_held       whether a key is down now (a paste's modifiers)
//   key_queue_count, key_queue_room
//                     keystrokes waiting, and how many the queue holds
//   g_wake_room, wake_seen, wake_wait, wake_limit_ms (control/wake.h)
//                     sleep until the program takes a keystroke
//
// ---- the page a text front end shows (screen/text_page.h) ----
//   display_page      the page shown, with its cursor
//   page_cell_char, page_cell_attr, page_cells_read
//                     its cells; any thread, a cell at a time
//   input_statement   what INPUT reads: input_max_length
//                     (screen/input_statement.h)
//   cp437_to_unicode, cp437_from_unicode, cp437_append_utf8, cp437_from_utf8
//                     the screen's characters and Unicode (screen/cp437.h)
//
// ---- pixels, for the window (display/) ----
//   g_canvases, render_select, render_canvas, pixel_rect
//                     the canvases the screen update renders and the one to
//                     show now (display/canvas.h)
//   glyph_load, g_glyphs  the glyph tables, for the window's own boxes
//   view_rect_compute, view_window_box, view_pad_pow2, view_tex_coords_compute,
//   view_rect, view_tex_coords
//                     where the picture goes in the window and the texture
//                     (display/view_rect.h)
//
// ---- message boxes (control/dialog_request.h, control/message_box.h) ----
//   dialog_request_set_wake   the front end's wake-up for a box asked for
//   dialog_request_waiting, dialog_request_answer
//                     the box another thread asked for, and its answer; the
//                     front end's thread
//   dialog_request_ask, dialog_request, dialog_stop
//                     a box shown on the front end's thread for a thread
//                     that waits
//   message_box, message_box_copy_written, alert_text, alert_number
//                     a box and its copy on standard error; mb_yesno,
//                     id_ok, id_yes, id_no its style and answers
//                     (control/error.h)
//   g_diagnostics     the run's warnings and whether it stopped short, for
//                     the status (control/diagnostic.h)
