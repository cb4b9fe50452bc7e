// Sequential output: PRINT # of one item, and TAB and SPC. Each PRINT #
// item is one statement for the handle layer, its text (or the parts of a
// concatenation), zone padding and line end together, so a line is never
// cut between its text and its line end.
// The handle layer buffers whole statements in room it has reserved, or
// writes them at once and undoes a failed or short write: the file keeps
// only whole statements.
#include "runtime/files/file_output.h"

#include <cstring>

#include "runtime/control/error.h"
#include "runtime/files/file_store.h"
#include "runtime/files/file_hint.h"
#include "runtime/files/slot.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_store.h"

void file_print_begin(int32_t number) {
  g_files.printing_to_file = true;
  g_files.print_file_number = number;
}

void file_print_end() { g_files.printing_to_file = false; }

namespace {

constexpr int64_t zone_width = 14;
constexpr uint8_t space_fill[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr uint8_t line_end[2] = {13, 10};

// The column TAB and SPC work from.
int64_t current_column() {
  if (g_files.printing_to_file) {
    const int32_t number = g_files.print_file_number;
    const int32_t slot = file_number_slot(number);
    if (number >= 0 && slot >= 0 && slot_is_live(slot)) return slot_at(slot).column;
    return 1;
  }
  return write_page ? write_page->cursor_column.load() : 1;
}

str_desc* spaces(int32_t count, bool new_line_first) {
  uint32_t length = static_cast<uint32_t>(count) + (new_line_first ? 2 : 0);
  str_desc* text = str_new(length, true);
  uint8_t* out = text->chars;
  if (new_line_first) {
    *out++ = 13;
    *out++ = 10;
  }
  if (count > 0) std::memset(out, ' ', static_cast<size_t>(count));
  return text;
}

}  // namespace

namespace {

// The column after `bytes` printed from `column`: a CR goes back to 1, an
// LF leaves the column, every other byte moves it one on.
int64_t column_after(int64_t column, const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (bytes[i] == 13)
      column = 1;
    else if (bytes[i] != 10)
      column += 1;
  }
  return column;
}

// The parts one after the other in a new temporary (the screen prints one
// string); their total fits a string.
str_desc* joined(str_desc* const* parts, int32_t count) {
  uint32_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += static_cast<uint32_t>(parts[i]->length);
  str_desc* text = str_new(total, true);
  // The parts' characters are read after str_new: packing may move them.
  uint8_t* out = text->chars;
  for (int32_t i = 0; i < count; ++i) {
    if (parts[i]->length > 0)
      std::memcpy(out, parts[i]->chars, static_cast<size_t>(parts[i]->length));
    out += parts[i]->length;
  }
  return text;
}

// PRINT # of one item whose text is the `count` parts one after the other
// (at most four): the parts, padding and line end go to the handle layer
// as the pieces of one statement.
void print_item(int32_t number, str_desc* const* parts, int32_t count, int32_t extra_space,
                int32_t next_zone, int32_t newline) {
  if (g_error.error_pending) return;
  file_hint_scope hint(number, false);
  if (number < 0) return;
  if (file_number_check(number) != number_in_use) return raise_error(52);
  int32_t slot = file_number_slot(number);
  if (slot_at(slot).is_screen) {
    return print_str(count == 1 ? parts[0] : joined(parts, count), newline == 1);
  }
  if (slot_at(slot).mode != 4) return raise_error(54);
  if (!slot_at(slot).can_write) return raise_error(75);

  int64_t column = slot_at(slot).column;
  for (int32_t i = 0; i < count; ++i)
    column = column_after(column, parts[i]->chars, parts[i]->length);

  int64_t padding = 0;
  if (extra_space == 1) {
    padding += 1;
    column += 1;
  }
  if (next_zone == 1) {
    padding += 1;
    column += 1;
    int64_t r = (column - 1) % zone_width;
    if (r != 0) {
      padding += zone_width - r;
      column += zone_width - r;
    }
  }
  if (newline == 1) column = 1;

  // Padding is at most 15 spaces (a zone plus the extra space).
  plat_file_piece pieces[max_joined_parts + 2];
  int32_t pieces_used = 0;
  for (int32_t i = 0; i < count; ++i)
    if (parts[i]->length > 0 || count == 1)
      pieces[pieces_used++] = {parts[i]->chars, static_cast<uint32_t>(parts[i]->length)};
  if (padding != 0) pieces[pieces_used++] = {space_fill, static_cast<uint32_t>(padding)};
  if (newline == 1) pieces[pieces_used++] = {line_end, 2};
  int32_t code = slot_print(slot, pieces, pieces_used);
  if (code != 0) return file_raise_slot_error(code);
  slot_at(slot).column = column;
}

}  // namespace

void file_print(int32_t number, str_desc* text, int32_t extra_space, int32_t next_zone,
                int32_t newline) {
  print_item(number, &text, 1, extra_space, next_zone, newline);
}

void file_print_joined(int32_t number, str_desc* const* parts, int32_t count, int32_t newline) {
  if (count < 1 || count > max_joined_parts) return raise_error(5);
  // The concatenation would be longer than a string can be: 14, as building
  // it would raise, and nothing is written.
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += parts[i]->length;
  if (total > str_length_limit()) return raise_error(14);
  print_item(number, parts, count, 0, 0, newline);
}

str_desc* tab_text(int32_t n) {
  if (g_error.error_pending) return str_new(0, true);
  int64_t column = current_column();
  if (n < -32768 || n > 32767) {
    raise_error(7);
    return str_new(0, true);
  }
  if (n <= 0) n = 1;
  if (n < column) return spaces(n - 1, true);
  return spaces(static_cast<int32_t>(n - column), false);
}

str_desc* spc_text(int32_t n) {
  if (g_error.error_pending) return str_new(0, true);
  if (n < -32768 || n > 32767) {
    raise_error(7);
    return str_new(0, true);
  }
  if (n < 0) n = 0;
  return spaces(n, false);
}
