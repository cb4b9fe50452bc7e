// Sequential input: INPUT # into strings, LINE INPUT #, EOF, INPUT$ and the
// item scanner of INPUT # into numbers. Sections: bytes and line ends;
// INPUT # fields; EOF; LINE INPUT #; INPUT$; numeric items.
//
// Bytes come one at a time through file_getc, and the runs of ordinary
// characters inside a field or line through slot_read_run, with the same
// effects. In INPUT mode byte 26 ends the input and is never consumed.
// Nothing longer than a string can be is collected: such a field or line
// raises 14. After every statement the slot's
// position is just after the last byte the statement consumed; the only
// look-ahead (one byte after a line end) is always put back.
#include "runtime/control/diagnostic.h"
#include "runtime/files/file_input.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/frame.h"
#include "runtime/files/file_store.h"
#include "runtime/files/file_hint.h"
#include "runtime/files/slot.h"
#include "runtime/screen/keyboard.h"
#include "runtime/strings/str_scan.h"
#include "runtime/strings/str_store.h"

namespace {

constexpr int32_t end_of_input = -1;
constexpr int32_t read_failed = -2;
constexpr int32_t end_marker = 26;
constexpr uint8_t cr = 13;
constexpr uint8_t lf = 10;

bool is_blank(int32_t c) { return c == ' ' || c == '\t'; }
bool is_line_end(int32_t c) { return c == cr || c == lf; }

// Raises the error of a failed read (not the end of the file).
void raise_read_error(int32_t code) { file_raise_slot_error(code); }

// The target takes `length` bytes (at most str_length_limit()) as its text.
void assign_bytes(str_desc* target, const uint8_t* bytes, size_t length) {
  str_assign_chars(target, bytes, static_cast<uint32_t>(length));
}

// What a statement that reads a numbered file accepts, and the errors of
// a file it refuses.
struct read_rule {
  bool binary_too;     // BINARY files may be read as well as INPUT files
  int32_t wrong_mode;  // the error for a file of another mode
  bool access_first;   // a file that cannot be read is 75 before its mode is looked at
};
constexpr read_rule input_rule{false, 54, false};       // INPUT #
constexpr read_rule line_input_rule{true, 54, true};    // LINE INPUT #
constexpr read_rule input_chars_rule{true, 62, false};  // INPUT$

// The one check of a file to read: the slot of file #number when it is
// open in a mode `rule` accepts and may be read; -1 after raising 52 (not
// open), the rule's error for the mode, or 75 (cannot be read). Like every
// statement, grows the file-number map to hold the number.
int32_t readable_slot(int32_t number, const read_rule& rule) {
  if (file_number_check(number) != number_in_use) {
    raise_error(52);
    return -1;
  }
  const int32_t slot = file_number_slot(number);
  const file_slot& record = slot_at(slot);
  const bool mode_ok = record.mode == 3 || (rule.binary_too && record.mode == 2);
  if (rule.access_first && !record.can_read) {
    raise_error(75);
    return -1;
  }
  if (!mode_ok) {
    raise_error(rule.wrong_mode);
    return -1;
  }
  if (!record.can_read) {
    raise_error(75);
    return -1;
  }
  return slot;
}

constexpr slot_stop_set stops_of(std::initializer_list<uint8_t> bytes) {
  slot_stop_set set;
  for (uint8_t b : bytes) set.is_stop[b] = true;
  return set;
}

// Bytes that end a run of ordinary characters, or need file_getc (byte 26).
constexpr slot_stop_set unquoted_stops = stops_of({',', cr, lf, end_marker});
constexpr slot_stop_set quoted_stops = stops_of({'"', end_marker});
constexpr slot_stop_set line_stops = stops_of({cr, lf, end_marker});
// The first run of an INPUT # field also stops at what may start a field.
constexpr slot_stop_set field_start_stops = stops_of({',', cr, lf, end_marker, ' ', '\t', '"'});

// A field or line being read. Its first head_bytes are kept in the
// head (g_files.field); the bytes after them are only counted, and read
// again straight into the target's string once the end is known, so that
// a huge field is held once, not twice. The field's bytes are always one
// stretch of the file, from `start`.
struct field_text {
  static constexpr size_t head_bytes = 1 << 20;
  std::vector<uint8_t>& head;
  int64_t start = 0;  // file position of the first byte, set when the tail begins
  int64_t tail = 0;   // bytes after the head, counted only
  int64_t size() const { return static_cast<int64_t>(head.size()) + tail; }
  // Room left in the head for the bytes that follow (none once the tail
  // has begun: the head is full then).
  int64_t head_room() const { return static_cast<int64_t>(head_bytes - head.size()); }
};

// Appends one character, just read, to a field; false after raising 14
// when the field would be longer than a string can be.
bool append_char(int32_t slot, field_text& field, int32_t c) {
  if (field.size() >= str_length_limit()) {
    raise_error(14);
    return false;
  }
  if (field.head_room() > 0) {
    field.head.push_back(static_cast<uint8_t>(c));
  } else {
    if (field.tail == 0)
      field.start = slot_tell(slot) - 1 - static_cast<int64_t>(field.head.size());
    field.tail += 1;
  }
  return true;
}

// Byte 26 was just read: it stays unread, and the input has ended there.
int32_t end_marker_met(int32_t slot) {
  slot_unread(slot);
  slot_at(slot).past_end = 1;
  return end_of_input;
}

// The head is full: the rest of the run is only counted, as the tail.
[[gnu::noinline]] int32_t count_rest_of_run(int32_t slot, const slot_stop_set& stops,
                                            field_text& field, int32_t& stop) {
  if (field.tail == 0) field.start = slot_tell(slot) - static_cast<int64_t>(field.head.size());
  int64_t skipped = 0;
  const int32_t code = slot_skip_run(slot, stops, str_length_limit() - field.size(), stop, skipped);
  field.tail += skipped;
  return code;
}

// Appends the run of ordinary characters that follows and returns the
// byte that ended it, as file_getc would: a stop byte (consumed), -1 at
// the end of the input (byte 26 stays unread), -2 after raising the error
// of a failed read or 14 for a field longer than a string can be.
int32_t append_run(int32_t slot, const slot_stop_set& stops, field_text& field) {
  const int64_t room = str_length_limit() - field.size();
  int32_t stop = 0;
  int32_t code = slot_read_run(slot, stops, field.head, std::min(room, field.head_room()), stop);
  if (code == handle_ok && stop == run_too_long && field.size() < str_length_limit())
    code = count_rest_of_run(slot, stops, field, stop);
  if (code != 0) {
    raise_read_error(code);
    return read_failed;
  }
  if (stop == run_too_long) {
    raise_error(14);
    return read_failed;
  }
  if (stop == end_marker) return end_marker_met(slot);
  return stop;
}

// The field as a new temporary string: the head, then the tail read again
// from the file (a file cut short meanwhile gives what is left). The
// position and past_end are as they were. Null after raising the error of
// a failed read.
str_desc* field_string(int32_t slot, const field_text& field) {
  const int64_t here = slot_tell(slot);
  const uint8_t past_end = slot_at(slot).past_end;
  str_desc* text = str_new(static_cast<uint32_t>(field.size()), true);
  if (!field.head.empty()) std::memcpy(text->chars, field.head.data(), field.head.size());
  const int64_t head = static_cast<int64_t>(field.head.size());
  int32_t code = slot_read(slot, field.start + head, text->chars + head, field.tail);
  if (code == handle_end_of_file) {
    text->length = static_cast<int32_t>(head + slot_last_read_count());
    code = handle_ok;
  }
  if (code == handle_ok) code = slot_seek(slot, here);
  if (code != handle_ok) {
    raise_read_error(code);
    return nullptr;
  }
  slot_at(slot).past_end = past_end;
  return text;
}

// The target takes the field read: the head's bytes, or `whole` (the
// field_string of a field with a tail), which it takes over.
void assign_field(str_desc* target, const field_text& field, str_desc* whole) {
  if (whole)
    str_assign(target, whole);
  else
    assign_bytes(target, field.head.data(), field.head.size());
}

}  // namespace

// ---- Bytes and line ends ----

int32_t file_getc(int32_t slot) {
  uint8_t byte = 0;
  int32_t code = slot_read_byte(slot, byte);
  if (code == handle_end_of_file) return end_of_input;
  if (code != 0) {
    raise_read_error(code);
    return read_failed;
  }
  if (byte == end_marker) return end_marker_met(slot);
  return byte;
}

namespace {

inline int32_t next_byte(int32_t slot) { return file_getc(slot); }

// Steps back over the byte just read so that it is read again.
void put_back(int32_t slot) { slot_unread(slot); }

}  // namespace

void file_skip_line_end(int32_t slot, int32_t terminator) {
  // The usual case: the byte after the terminator, and the one after a
  // pair, are in the read-ahead and neither is the end marker.
  const int32_t first = slot_peek(slot, 0);
  if (first >= 0 && first != end_marker) {
    const bool pair = (terminator == lf && first == cr) || (terminator == cr && first == lf);
    const int32_t second = pair ? slot_peek(slot, 1) : 0;
    if (second >= 0 && second != end_marker) {
      slot_step_ahead(slot, pair ? 1 : 0);
      return;
    }
  }
  int32_t c = next_byte(slot);
  if (c < 0) return;
  bool pair = (terminator == lf && c == cr) || (terminator == cr && c == lf);
  if (pair) {
    // Looking one byte further sets past_end when the pair ends the file.
    c = next_byte(slot);
    if (c < 0) return;
  }
  put_back(slot);
}

// ---- INPUT # into a string ----

namespace {

void input_string(int32_t slot, str_desc* target) {
  g_files.field.clear();
  field_text field{g_files.field};

  // The usual field starts with an ordinary character: one run takes it
  // whole, up to its delimiter. A run that takes nothing met the first
  // byte: a blank, a quote or a delimiter, handled as before.
  int32_t c = append_run(slot, field_start_stops, field);
  bool quoted = false;
  if (field.size() == 0) {
    while (is_blank(c)) c = next_byte(slot);
    if (c == read_failed) return;
    if (c == end_of_input) {
      assign_bytes(target, nullptr, 0);
      return raise_error(62);
    }
    quoted = c == '"';
    if (quoted) c = next_byte(slot);
  } else if (is_blank(c) || c == '"') {
    // Inside an unquoted field blanks and quotes are ordinary characters.
    if (!append_char(slot, field, c)) return;
    c = append_run(slot, unquoted_stops, field);
  }
  for (;;) {
    if (c == read_failed) return;
    if (c == end_of_input) break;
    if (quoted ? c == '"' : (c == ',' || is_line_end(c))) break;
    if (!append_char(slot, field, c)) return;
    c = append_run(slot, quoted ? quoted_stops : unquoted_stops, field);
  }
  str_desc* whole = nullptr;
  if (field.tail > 0) {
    whole = field_string(slot, field);
    if (!whole) return;
  }
  if (!quoted) {
    if (whole)
      while (whole->length > 0 && is_blank(whole->chars[whole->length - 1])) --whole->length;
    else
      while (!field.head.empty() && is_blank(field.head.back())) field.head.pop_back();
  }

  // The delimiter: whatever follows a closing quote up to it is dropped.
  if (quoted && c == '"') c = next_byte(slot);
  for (;;) {
    if (c == read_failed) return;
    if (c == end_of_input || c == ',') break;
    if (is_line_end(c)) {
      file_skip_line_end(slot, c);
      break;
    }
    c = next_byte(slot);
  }
  assign_field(target, field, whole);
}

}  // namespace

namespace {

// The field buffer keeps its room for the next field, but not the room of
// a huge one: that would stay taken for the rest of the run.
void release_big_field() {
  constexpr size_t kept_bytes = 1 << 20;
  if (g_files.field.capacity() > kept_bytes) std::vector<uint8_t>().swap(g_files.field);
}

}  // namespace

void file_input_string(int32_t number, str_desc* target) {
  if (g_error.error_pending) return;
  file_hint_scope hint(number, true);
  if (number < 0) return;
  int32_t slot = readable_slot(number, input_rule);
  if (slot < 0) return;
  try {
    input_string(slot, target);
  } catch (const std::bad_alloc&) {
    file_out_of_memory();
  }
  release_big_field();
  if (!g_error.error_pending) diagnostic_progress();
}

// ---- EOF ----

bool file_has_more_rows(int32_t number) {
  if (number < 1 || file_number_slot(number) < 0) return false;
  const int32_t slot = file_number_slot(number);
  const file_slot& record = slot_at(slot);
  if (record.is_screen || record.mode != 3 || record.past_end) return false;
  const int64_t position = slot_tell(slot);
  const int64_t size = slot_size(slot);
  if (position < 0 || size <= position) return false;
  uint8_t bytes[4096];
  const int64_t count = std::min<int64_t>(size - position, sizeof bytes);
  if (slot_read(slot, position, bytes, count) != 0) return false;
  const int64_t got = slot_last_read_count();
  slot_seek(slot, position);
  for (int64_t i = 0; i < got; ++i)
    if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n' &&
        bytes[i] != 26)
      return true;
  return false;
}

int32_t file_eof(int32_t number) {
  file_hint_scope hint(number, true);
  if (number < 0 || file_number_check(number) != number_in_use) {
    raise_error(52);
    return 0;
  }
  int32_t slot = file_number_slot(number);
  const file_slot& record = slot_at(slot);
  if (record.is_screen) {
    raise_error(5);
    return 0;
  }
  if (record.mode == 3 && slot_at_end(slot) == 1) return -1;
  return record.past_end ? -1 : 0;
}

// ---- LINE INPUT # ----

namespace {

void read_text_line(int32_t slot, str_desc* target) {
  g_files.field.clear();
  field_text line{g_files.field};
  int32_t c = next_byte(slot);
  if (c == read_failed) return;
  if (c == end_of_input) {
    assign_bytes(target, nullptr, 0);
    return raise_error(62);
  }
  while (c >= 0 && !is_line_end(c)) {
    if (!append_char(slot, line, c)) return;
    c = append_run(slot, line_stops, line);
  }
  if (c == read_failed) return;
  str_desc* whole = nullptr;
  if (line.tail > 0) {
    whole = field_string(slot, line);
    if (!whole) return;
  }
  if (is_line_end(c)) {
    file_skip_line_end(slot, c);
    if (g_error.error_pending) return;
  }
  assign_field(target, line, whole);
}

// BINARY files: the line runs to the next LF; one CR before it is dropped.
void read_binary_line(int32_t slot, str_desc* target) {
  int64_t size = slot_size(slot);
  int64_t start = slot_at(slot).position;
  if (size < 0) return raise_read_error(static_cast<int32_t>(size));
  if (start >= size) return raise_error(62);

  std::vector<uint8_t>& line = g_files.field;
  line.clear();
  int64_t block = 0;
  int64_t lf_at = -1;
  while (lf_at < 0 && start + static_cast<int64_t>(line.size()) < size) {
    // A line (with its one CR) longer than a string can be.
    if (static_cast<int64_t>(line.size()) > str_length_limit()) return raise_error(14);
    block += 512;
    int64_t from = start + static_cast<int64_t>(line.size());
    int64_t count = std::min(block, size - from);
    size_t old = line.size();
    line.resize(old + static_cast<size_t>(count));
    int32_t code = slot_read(slot, from, line.data() + old, count);
    if (code == handle_end_of_file) {
      line.resize(old + static_cast<size_t>(slot_last_read_count()));
      size = from + slot_last_read_count();  // the file shrank meanwhile
    } else if (code != 0) {
      return raise_read_error(code);
    }
    for (size_t i = old; i < line.size(); ++i) {
      if (line[i] == lf) {
        lf_at = static_cast<int64_t>(i);
        break;
      }
    }
  }

  file_slot* record = &slot_at(slot);
  if (lf_at < 0) {
    slot_seek(slot, start + static_cast<int64_t>(line.size()));
    record->past_end = 1;
  } else {
    line.resize(static_cast<size_t>(lf_at));
    // Moves just past the LF: any bytes after it stay to be read.
    slot_seek(slot, start + lf_at + 1);
    record->past_end = (start + lf_at + 1 >= size) ? 1 : 0;
    if (!line.empty() && line.back() == cr) line.pop_back();
  }
  if (static_cast<int64_t>(line.size()) > str_length_limit()) return raise_error(14);
  assign_bytes(target, line.data(), line.size());
}

}  // namespace

void file_line_input(int32_t number, str_desc* target) {
  if (g_error.error_pending) return;
  file_hint_scope hint(number, true);
  const int32_t slot = readable_slot(number, line_input_rule);
  if (slot < 0) return;
  const file_slot& record = slot_at(slot);
  try {
    if (record.mode == 2)
      read_binary_line(slot, target);
    else
      read_text_line(slot, target);
  } catch (const std::bad_alloc&) {
    file_out_of_memory();
  }
  release_big_field();
  if (!g_error.error_pending) diagnostic_progress();
}

// ---- INPUT$ ----

namespace {

str_desc* empty_temp() { return str_new(0, true); }

str_desc* chars_from_file(int32_t count, int32_t number) {
  const int32_t slot = readable_slot(number, input_chars_rule);
  if (slot < 0) return empty_temp();
  const file_slot& record = slot_at(slot);
  if (count < 0) {
    raise_error(52);
    return empty_temp();
  }
  if (count == 0) return empty_temp();

  if (record.mode == 2) {
    str_desc* result = str_new(static_cast<uint32_t>(count), true);
    int32_t code = slot_read(slot, slot_here, result->chars, count);
    if (code != 0 && code != handle_end_of_file) {
      raise_read_error(code);
      result->length = 0;
      return result;
    }
    result->length = static_cast<int32_t>(slot_last_read_count());
    return result;
  }

  std::vector<uint8_t>& bytes = g_files.field;
  bytes.clear();
  for (int32_t i = 0; i < count; ++i) {
    int32_t c = next_byte(slot);
    if (c == end_of_input) {
      raise_error(62);
      return empty_temp();
    }
    if (c == read_failed) return empty_temp();
    bytes.push_back(static_cast<uint8_t>(c));
    if (!slot_at(slot).past_end) {
      // A look at the next byte makes EOF true right after the last one.
      c = next_byte(slot);
      if (c == read_failed) return empty_temp();
      if (c >= 0) put_back(slot);
    }
  }
  str_desc* result = str_new(static_cast<uint32_t>(bytes.size()), true);
  std::memcpy(result->chars, bytes.data(), bytes.size());
  return result;
}

str_desc* chars_from_keyboard(int32_t count) {
  if (count < 0) {
    raise_error(52);
    return empty_temp();
  }
  std::vector<uint8_t>& bytes = g_files.field;
  bytes.clear();
  while (static_cast<int32_t>(bytes.size()) < count &&
         !g_flags.stop_requested.load(std::memory_order_acquire)) {
    str_desc* key = inkey_str();
    if (key->length > 0) bytes.push_back(key->chars[0]);
    str_free(key);
    if (static_cast<int32_t>(bytes.size()) >= count) break;
    check_events(g_error.error_line);
    plat_sleep_ms(10);
  }
  str_desc* result = str_new(static_cast<uint32_t>(bytes.size()), true);
  if (!bytes.empty()) std::memcpy(result->chars, bytes.data(), bytes.size());
  return result;
}

}  // namespace

str_desc* file_input_chars(int32_t count, int32_t number, int32_t from_file) {
  if (g_error.error_pending) return empty_temp();
  try {
    if (from_file == 1) return chars_from_file(count, number);
    return chars_from_keyboard(count);
  } catch (const std::bad_alloc&) {
    file_out_of_memory();
    return empty_temp();
  }
}

// ---- Numeric items ----

void file_skip_item_end(int32_t slot, int32_t c) {
  for (;;) {
    if (c < 0 || c == ',') return;
    if (is_line_end(c)) return file_skip_line_end(slot, c);
    if (c == ' ') {
      // Spaces, commas and line ends right after it belong to the delimiter.
      do {
        c = next_byte(slot);
      } while (c == ' ' || c == ',' || is_line_end(c));
      if (c >= 0) put_back(slot);
      return;
    }
    c = next_byte(slot);
  }
}

namespace {

str_desc* number_item(int32_t slot) {
  std::vector<uint8_t>& item = g_files.field;
  item.clear();
  bool too_long = false;
  auto take = [&](int32_t byte) {
    if (static_cast<int64_t>(item.size()) >= str_length_limit()) {
      too_long = true;
      return read_failed;  // ends the scan; 14 is raised below
    }
    item.push_back(static_cast<uint8_t>(byte));
    return next_byte(slot);
  };

  int32_t c = next_byte(slot);
  while (c == ' ') c = next_byte(slot);
  if (c == read_failed) return empty_temp();
  if (c == end_of_input) {
    raise_error(62);
    return empty_temp();
  }

  // The item's bytes follow the number grammar of VAL (str_scan.h), without
  // blanks inside. Leading zeros of the mantissa are not significant; every
  // digit of the exponent counts.
  int significant = 0;
  int exponent_digits = 0;
  if (c == '&') {
    int32_t next = next_byte(slot);
    if (next == read_failed) return empty_temp();
    const int bits = next >= 0 ? str_scan_radix_bits(static_cast<uint8_t>(next)) : 0;
    if (bits != 0) {
      item.push_back('&');
      c = take(next);
      while (c >= 0 && str_scan_radix_digit(static_cast<uint8_t>(c), bits) >= 0) {
        if (significant > 0 || c != '0') ++significant;
        c = take(c);
      }
    } else if (next >= 0) {
      put_back(slot);  // "&" alone is no number: it ends an empty item
    }
  } else {
    number_part part = number_part::start;
    while (c >= 0) {
      const number_part next = str_scan_next(part, static_cast<uint8_t>(c));
      if (next == number_part::end) break;
      if (c >= '0' && c <= '9') {
        if (next == number_part::exponent_digits)
          ++exponent_digits;
        else if (significant > 0 || c != '0')
          ++significant;
      }
      part = next;
      c = take(c);
    }
  }
  if (too_long) raise_error(14);
  if (c == read_failed) return empty_temp();
  if (significant > str_scan_max_mantissa_digits ||
      exponent_digits > str_scan_max_exponent_digits) {
    raise_error(6);
    return empty_temp();
  }
  file_skip_item_end(slot, c);
  str_desc* text = str_new(static_cast<uint32_t>(item.size()), true);
  if (!item.empty()) std::memcpy(text->chars, item.data(), item.size());
  return text;
}

}  // namespace

str_desc* file_input_number_item(int32_t number) {
  if (g_error.error_pending || number < 0) return empty_temp();
  int32_t slot = readable_slot(number, input_rule);
  if (slot < 0) return empty_temp();
  try {
    return number_item(slot);
  } catch (const std::bad_alloc&) {
    file_out_of_memory();
    return empty_temp();
  }
}
