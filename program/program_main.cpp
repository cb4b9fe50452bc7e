// The worst-case merge.
//
// The operator names a drive, a folder and a list file. The list names curve
// files four at a time; for each group the four curves are read row by row
// (1,801 rows of X, Y) and one output file keeps, for every row, the common
// X text and the Y text of largest value. Any difference in the X texts stops
// the whole run.
//
// Names: a list item such as RUN_A01A.CSV stands for the curve file
// RUN_A01B.CSV (its last 5 characters become "B.CSV"); the group's output
// file is its first item less the last 11 characters, then "-WC.CSV".
//
// File numbers: 1 the list; 11 to 14 the group's curves; 15 its output.
//
// The body below follows the program's listing: every statement runs in the
// statement frame under its own line number, which is the number an error
// dialog names. Lines without a statement (blank lines, END IF, NEXT, LOOP,
// GOTO) have no frame.
//
// The counts, the naming rules and the tie rule are the merge's own, shared
// with the report (base/merge_rules.h).
//
// Sections: the variables; statement helpers; the body.

#include "program/program_main.h"

#include <cstring>
#include <string>
#include <string_view>

#include "program/diagnostics.h"
#include "base/merge_rules.h"
#include "runtime/control/diagnostic.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/strings/str_frame.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_name.h"
#include "runtime/files/file_output.h"
#include "runtime/files/file_table.h"
#include "runtime/run/end_prompt.h"
#include "runtime/screen/cp437.h"
#include "runtime/screen/input_statement.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_number.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"

static_assert(merge_curves_per_group == 4, "the body below reads four curves a group");

namespace {

// ---- The variables ----------------------------------------------------------
// Created on the first entry, in the order of their first use in the listing;
// an entry that finds a variable already there keeps its value.

str_desc* drive_letter = nullptr;  // answer to the first prompt
str_desc* folder_name = nullptr;   // answer to the second prompt
str_desc* base_path = nullptr;     // drive, ":\", folder, "\"
str_desc* list_name = nullptr;     // answer to the third prompt
str_desc* list_path = nullptr;     // base_path + list_name + ".CSV"
str_desc* entry_name = nullptr;    // the list item just read, trimmed
int32_t* entry_length = nullptr;   // LEN(entry_name)
int32_t* stem_length = nullptr;    // entry_length - 5
str_desc* b_name_stem = nullptr;   // the item less its last 5 characters, then "B"
str_desc* curve_name_1 = nullptr;  // curve files of the group
str_desc* output_name = nullptr;   // output file of the group, without path
str_desc* curve_name_2 = nullptr;
str_desc* curve_name_3 = nullptr;
str_desc* curve_name_4 = nullptr;
int32_t* row = nullptr;        // row counter of the merge; never read
str_desc* x_text_1 = nullptr;  // X and Y items of the current row, curves 1 to 4
str_desc* y_text_1 = nullptr;
str_desc* x_text_2 = nullptr;
str_desc* y_text_2 = nullptr;
str_desc* x_text_3 = nullptr;
str_desc* y_text_3 = nullptr;
str_desc* x_text_4 = nullptr;
str_desc* y_text_4 = nullptr;
int32_t* x_mismatch = nullptr;  // 1 when an X text differs from x_text_1
// X$ and Y$ of the listing: the X and Y texts written for the row. Each is
// one of the row's fields, named here rather than copied (a field may be
// hundreds of megabytes); nothing changes the fields between the
// assignments and the row's PRINT #.
str_desc* x_out = nullptr;
str_desc* y_out = nullptr;

void make_string(str_desc*& var) {
  if (var == nullptr) var = str_new(0, false);
}

void make_integer(int32_t*& var) {
  if (var == nullptr) {
    var = static_cast<int32_t*>(static_alloc(4));
    *var = 0;
  }
}

void make_variables() {
  make_string(drive_letter);
  make_string(folder_name);
  make_string(base_path);
  make_string(list_name);
  make_string(list_path);
  make_string(entry_name);
  make_integer(entry_length);
  make_integer(stem_length);
  make_string(b_name_stem);
  make_string(curve_name_1);
  make_string(output_name);
  make_string(curve_name_2);
  make_string(curve_name_3);
  make_string(curve_name_4);
  make_integer(row);
  make_string(x_text_1);
  make_string(y_text_1);
  make_string(x_text_2);
  make_string(y_text_2);
  make_string(x_text_3);
  make_string(y_text_3);
  make_string(x_text_4);
  make_string(y_text_4);
  make_integer(x_mismatch);
}

// ---- Statement helpers ------------------------------------------------------

// A string literal: a read-only temporary over the text.
str_desc* lit(const char* text) { return str_from_cstring(text); }

// PRINT text: the text goes into a fresh string, is printed unless an error
// is pending (moving to a new row first when it does not fit) and the line
// is ended; the fresh string is then released.
void print_line(const uint8_t* chars, size_t length) {
  str_desc* fresh = str_new(static_cast<uint32_t>(length), false);
  if (length > 0) std::memcpy(fresh->chars, chars, length);
  if (g_error.error_pending == 0) {
    make_fit(fresh);
    print_str(fresh, false);
    print_str(empty_string, true);
  }
  str_free(fresh);
}
void print_line(str_desc* text) { print_line(text->chars, static_cast<size_t>(text->length)); }
void print_line(const char* text) { print_line(lit(text)); }

// PRINT of a file name read from the list: a list saved as UTF-8 (as
// editors save one today) names its files in UTF-8, which the screen would
// show byte by byte as other glyphs ("Ladeger├ñt"). Such a name is shown
// in the screen's own characters where it has them all; the name itself,
// which opens the files, is not changed.
void print_name_line(str_desc* name) {
  std::string screen;
  const std::string_view text(reinterpret_cast<const char*>(name->chars),
                              static_cast<size_t>(name->length));
  if (!cp437_from_utf8(text, screen) || screen.size() == text.size()) {
    print_line(name);
    return;
  }
  print_line(reinterpret_cast<const uint8_t*>(screen.data()), screen.size());
}

// PRINT with nothing to print: an empty line.
void print_empty_line() { print_str(empty_string, true); }

// The prompt of an INPUT: printed where the cursor is, no new line.
void print_prompt(const char* text) { print_str(lit(text), false); }

// INPUT into one string variable; parks the thread when the program is
// being stopped while it waits.
void input_into(str_desc* variable) {
  input_var_types[1] = input_type_string;
  input_var_refs[1] = variable;
  input_statement(1, true);
  if (g_flags.stop_requested.load()) stop_program_thread();
}

// LTRIM$(RTRIM$(s)).
str_desc* trimmed(str_desc* s) { return str_ltrim(str_rtrim(s)); }

// PRINT #number, a + b + c with a line end: the three texts are written
// one after the other, the bytes their concatenation would have.
void print_to_file(int32_t number, str_desc* a, str_desc* b, str_desc* c) {
  str_desc* const parts[3] = {a, b, c};
  file_print_begin(number);
  file_print_joined(number, parts, 3, 1);
  file_print_end();
}

int32_t truth(bool value) { return value ? -1 : 0; }

program_list_check g_list_check = nullptr;

// The front end's check of the list file about to be opened, if it set one;
// a list it refuses ends the run here, as No in a box would.
void check_list_file(const str_desc* name) {
  if (!g_list_check) return;
  std::string text(reinterpret_cast<const char*>(name->chars),
                   static_cast<size_t>(name->length > 0 ? name->length : 0));
  file_name_for_system(text);
  if (text.find('\0') != std::string::npos || g_list_check(text)) return;
  g_diagnostics.work_incomplete.store(true);
  request_end();
  stop_program_thread();
}

}  // namespace

void program_set_list_check(program_list_check check) { g_list_check = check; }

// ---- The body ---------------------------------------------------------------

void program_main() {
  make_variables();
  statement_frame frame;

  frame.run(1, [&] { clear_screen(0, 0, 0); });
  frame.run(5, [&] { print_empty_line(); });
  frame.run(6, [&] {
    print_prompt("Enter disk letter for the system data (e.g., C)");
    print_prompt("? ");
    input_into(drive_letter);
  });
  frame.run(7, [&] { print_empty_line(); });
  frame.run(8, [&] { print_line("INPUT THE FOLDER NAME (e.g.,Working\\LA) "); });
  frame.run(9, [&] { print_line("C:\\ in front of folder name is implied. "); });
  frame.run(10, [&] { print_line("Output files will appear in this folder."); });
  frame.run(11, [&] {
    print_prompt("? ");
    input_into(folder_name);
  });
  frame.run(12, [&] { print_empty_line(); });
  frame.run(13, [&] {
    str_assign(base_path, str_concat(str_concat(str_concat(drive_letter, lit(":\\")), folder_name),
                                     lit("\\")));
  });
  frame.run(14, [&] { print_empty_line(); });
  frame.run(15, [&] { print_line("INPUT PATHS FILE NAME (e.g., FileList) "); });
  frame.run(16, [&] { print_line(".CSV file name extension is implied. "); });
  frame.run(17, [&] {
    print_prompt("? ");
    input_into(list_name);
  });
  frame.run(18, [&] { print_empty_line(); });
  frame.run(20, [&] {
    str_assign(list_path, str_concat(str_concat(base_path, list_name), lit(merge_extension)));
  });
  frame.run(21, [&] { print_line(list_path); });
  check_list_file(list_path);
  frame.run(22, [&] { file_open(list_path, 3, 0, 0, 1, 0, 0); });

  while (frame.holds(24, [&] { return ~file_eof(1); })) {
    diagnose_group_start();
    if (frame.holds(25, [&] { return str_not_equal(inkey_str(), lit("")); })) goto final_step;

    frame.run(27, [&] { file_input_string(1, entry_name); });
    frame.run(28, [&] { str_assign(entry_name, trimmed(entry_name)); });
    diagnose_entry(entry_name);
    frame.run(29, [&] { *entry_length = str_len(entry_name); });
    frame.run(30, [&] { *stem_length = *entry_length - merge_curve_cut; });
    frame.run(31, [&] {
      str_assign(b_name_stem,
                 str_concat(str_left(entry_name, *stem_length), lit(merge_curve_mark)));
    });
    frame.run(32, [&] { str_assign(curve_name_1, str_concat(b_name_stem, lit(merge_extension))); });
    frame.run(33, [&] {
      str_assign(output_name, str_concat(str_left(entry_name, *entry_length - merge_output_cut),
                                         lit(merge_output_mark)));
    });
    frame.run(34, [&] { str_assign(output_name, str_concat(output_name, lit(merge_extension))); });
    diagnose_output_name(entry_name, output_name);

    frame.run(36, [&] { file_input_string(1, entry_name); });
    frame.run(37, [&] { str_assign(entry_name, trimmed(entry_name)); });
    diagnose_entry(entry_name);
    frame.run(38, [&] { *entry_length = str_len(entry_name); });
    frame.run(39, [&] { *stem_length = *entry_length - merge_curve_cut; });
    frame.run(40, [&] {
      str_assign(b_name_stem,
                 str_concat(str_left(entry_name, *stem_length), lit(merge_curve_mark)));
    });
    frame.run(41, [&] { str_assign(curve_name_2, str_concat(b_name_stem, lit(merge_extension))); });

    frame.run(43, [&] { file_input_string(1, entry_name); });
    frame.run(44, [&] { str_assign(entry_name, trimmed(entry_name)); });
    diagnose_entry(entry_name);
    frame.run(45, [&] { *entry_length = str_len(entry_name); });
    frame.run(46, [&] { *stem_length = *entry_length - merge_curve_cut; });
    frame.run(47, [&] {
      str_assign(b_name_stem,
                 str_concat(str_left(entry_name, *stem_length), lit(merge_curve_mark)));
    });
    frame.run(48, [&] { str_assign(curve_name_3, str_concat(b_name_stem, lit(merge_extension))); });

    frame.run(50, [&] { file_input_string(1, entry_name); });
    frame.run(51, [&] { str_assign(entry_name, trimmed(entry_name)); });
    diagnose_entry(entry_name);
    frame.run(52, [&] { *entry_length = str_len(entry_name); });
    frame.run(53, [&] { *stem_length = *entry_length - merge_curve_cut; });
    frame.run(54, [&] {
      str_assign(b_name_stem,
                 str_concat(str_left(entry_name, *stem_length), lit(merge_curve_mark)));
    });
    frame.run(55, [&] { str_assign(curve_name_4, str_concat(b_name_stem, lit(merge_extension))); });

    frame.run(57, [&] { file_open(str_concat(base_path, curve_name_1), 3, 0, 0, 11, 0, 0); });
    frame.run(58, [&] { file_open(str_concat(base_path, curve_name_2), 3, 0, 0, 12, 0, 0); });
    frame.run(59, [&] { file_open(str_concat(base_path, curve_name_3), 3, 0, 0, 13, 0, 0); });
    frame.run(60, [&] { file_open(str_concat(base_path, curve_name_4), 3, 0, 0, 14, 0, 0); });
    frame.run(61, [&] { file_open(str_concat(base_path, output_name), 4, 0, 0, 15, 0, 0); });

    frame.run(64, [&] { print_name_line(output_name); });

    for (counted_loop loop(frame, 66, *row, 0, merge_rows_per_curve - 1, 1); loop.pass();
         loop.next()) {
      frame.run(68, [&] {
        file_input_string(11, x_text_1);
        file_input_string(11, y_text_1);
      });
      frame.run(69, [&] {
        file_input_string(12, x_text_2);
        file_input_string(12, y_text_2);
      });
      frame.run(70, [&] {
        file_input_string(13, x_text_3);
        file_input_string(13, y_text_3);
      });
      frame.run(71, [&] {
        file_input_string(14, x_text_4);
        file_input_string(14, y_text_4);
      });

      frame.run(73, [&] { str_assign(x_text_1, trimmed(x_text_1)); });
      frame.run(74, [&] { str_assign(y_text_1, trimmed(y_text_1)); });
      frame.run(75, [&] { str_assign(x_text_2, trimmed(x_text_2)); });
      frame.run(76, [&] { str_assign(y_text_2, trimmed(y_text_2)); });
      frame.run(77, [&] { str_assign(x_text_3, trimmed(x_text_3)); });
      frame.run(78, [&] { str_assign(y_text_3, trimmed(y_text_3)); });
      frame.run(79, [&] { str_assign(x_text_4, trimmed(x_text_4)); });
      frame.run(80, [&] { str_assign(y_text_4, trimmed(y_text_4)); });
      {
        const str_desc* const curves[4] = {curve_name_1, curve_name_2, curve_name_3, curve_name_4};
        const str_desc* const x_texts[4] = {x_text_1, x_text_2, x_text_3, x_text_4};
        const str_desc* const y_texts[4] = {y_text_1, y_text_2, y_text_3, y_text_4};
        diagnose_fields(*row + 1, base_path, curves, x_texts, y_texts);
      }

      frame.run(82, [&] { *x_mismatch = 0; });
      if (frame.holds(83, [&] { return str_not_equal(x_text_1, x_text_2); }))
        frame.run(83, [&] { *x_mismatch = 1; });
      if (frame.holds(84, [&] { return str_not_equal(x_text_1, x_text_3); }))
        frame.run(84, [&] { *x_mismatch = 1; });
      if (frame.holds(85, [&] { return str_not_equal(x_text_1, x_text_4); }))
        frame.run(85, [&] { *x_mismatch = 1; });
      if (frame.holds(86, [&] { return truth(*x_mismatch == 1); })) {
        const str_desc* const curves[4] = {curve_name_1, curve_name_2, curve_name_3, curve_name_4};
        const str_desc* const x_texts[4] = {x_text_1, x_text_2, x_text_3, x_text_4};
        diagnose_x_mismatch(*row + 1, base_path, curves, x_texts);
        frame.run(87, [&] { print_line("X values are not the same."); });
        goto final_step;
      }

      // Y: the largest value wins, compared in extended precision; on a tie
      // the earlier curve keeps its text (merge_replaces).
      frame.run(91, [&] { x_out = x_text_1; });
      frame.run(92, [&] { y_out = y_text_1; });
      if (frame.holds(93, [&] { return truth(merge_replaces(str_val(y_text_2), str_val(y_out))); }))
        frame.run(93, [&] { y_out = y_text_2; });
      if (frame.holds(94, [&] { return truth(merge_replaces(str_val(y_text_3), str_val(y_out))); }))
        frame.run(94, [&] { y_out = y_text_3; });
      if (frame.holds(95, [&] { return truth(merge_replaces(str_val(y_text_4), str_val(y_out))); }))
        frame.run(95, [&] { y_out = y_text_4; });

      frame.run(97, [&] { print_to_file(15, x_out, lit(","), y_out); });
    }

    diagnose_extra_rows(base_path, curve_name_1, file_has_more_rows(11));
    diagnose_extra_rows(base_path, curve_name_2, file_has_more_rows(12));
    diagnose_extra_rows(base_path, curve_name_3, file_has_more_rows(13));
    diagnose_extra_rows(base_path, curve_name_4, file_has_more_rows(14));
    frame.run(102, [&] { file_close(11, 1); });
    frame.run(103, [&] { file_close(12, 1); });
    frame.run(104, [&] { file_close(13, 1); });
    frame.run(105, [&] { file_close(14, 1); });
    frame.run(106, [&] { file_close(15, 1); });
    diagnose_group_end();
  }

final_step:
  diagnose_group_end();
  frame.label(111, 999);
  frame.run(111, [&] { file_close(0, 0); });
  frame.run(113, [&] { end_statement(); });
}
