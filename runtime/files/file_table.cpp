// Numbered files: OPEN in both forms, CLOSE, FREEFILE, LOF, LOC, SEEK,
// LOCK/UNLOCK and the byte transfers by file number. Turns BASIC numbers
// and modes into handle-layer calls and the layer's codes into BASIC
// errors.
#include "runtime/files/file_table.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/plat_file.h"
#include "platform/plat_whole_file.h"
#include "runtime/control/diagnostic.h"
#include "runtime/control/error.h"
#include "runtime/files/file_hint.h"
#include "runtime/files/file_store.h"
#include "runtime/files/slot.h"
#include "runtime/strings/str_store.h"

namespace {

constexpr int64_t default_record_length = 128;

// Access bits, lock bits and creation code of each open mode (index = mode).
struct mode_entry {
  int32_t stored_mode;
  int32_t access;
  int32_t creation;
};
constexpr mode_entry mode_table[6] = {
    {1, 3, create_fallback},  // 0: as 1
    {1, 3, create_fallback},  // RANDOM
    {2, 3, create_fallback},  // BINARY
    {3, 1, create_never},     // INPUT
    {4, 2, create_truncate},  // OUTPUT
    {4, 2, create_always},    // APPEND
};

// The slot of an open number; -1 (after raising 52) when it is not open.
int32_t open_slot(int32_t number) {
  if (file_number_check(number) != number_in_use) {
    raise_error(52);
    return -1;
  }
  return file_number_slot(number);
}

// a * b, or false when it does not fit in 64 bits.
bool multiply(int64_t a, int64_t b, int64_t& product) {
  return !__builtin_mul_overflow(a, b, &product);
}

void lock_or_unlock(int32_t number, int64_t first, int64_t last, int32_t which, bool lock) {
  if (g_error.error_pending) return;
  int32_t slot = open_slot(number);
  if (slot < 0) return;
  const file_slot& record = slot_at(slot);
  bool random = record.mode == 1;
  if (record.mode != 1 && record.mode != 2) which = 0;

  int64_t start = -1;
  if (which & 1) {
    if (first - 1 < 0) return raise_error(5);
    start = first - 1;
    if (random && !multiply(start, record.record_length, start)) return raise_error(5);
  }
  int64_t end = -1;
  if (which & 2) {
    if (last - 1 < 0) return raise_error(5);
    if (!random) {
      end = last - 1;
    } else if (!multiply(last, record.record_length, end)) {
      return raise_error(5);
    } else {
      end -= 1;
    }
  } else if (which & 1) {
    end = start;
    if (random && __builtin_add_overflow(start, record.record_length - 1, &end))
      return raise_error(5);  // the record reaches past the addressable range
  }

  int32_t code = lock ? slot_lock(slot, start, end) : slot_unlock(slot, start, end);
  if (code != 0) file_raise_slot_error(code);
}

}  // namespace

void file_open(str_desc* name, int32_t mode, int32_t access_clause, int32_t lock_clause,
               int32_t number, int64_t record_length, int32_t length_given) {
  if (g_error.error_pending) return;
  file_hint_scope hint(name);
  if (mode == 0) mode = 1;
  if (mode < 1 || mode > 5) return raise_error(5);
  if (length_given == 1 && (record_length == 0 || record_length < -1)) return raise_error(5);
  int32_t in_use = file_number_check(number);
  if (in_use == number_unusable) return raise_error(52);
  if (in_use == number_in_use) return raise_error(55);

  const mode_entry& entry = mode_table[mode];
  int32_t access = entry.access;
  int32_t creation = entry.creation;
  int32_t lock = 0;
  switch (access_clause) {
    case 1:
      access = 3;
      break;
    case 2:
      access = 1;
      break;
    case 3:
      access = 2;
      break;
    default:
      break;
  }
  if (access_clause >= 1 && access_clause <= 3 && creation == create_fallback)
    creation = create_always;
  switch (lock_clause) {
    case 2:
      lock = 3;
      break;
    case 3:
      lock = 1;
      break;
    case 4:
      lock = 2;
      break;
    default:
      lock = 0;
      break;
  }
  // A file written sequentially is written by this opener alone: a second
  // writer (another run writing the same output) is refused while it is
  // open, instead of mixing its lines into this one's. Readers may share it.
  if (lock_clause == 0 && (mode == 4 || mode == 5)) lock = 2;

  int32_t slot = -1;
  try {
    slot = slot_open(name, access, lock, creation);
  } catch (const std::bad_alloc&) {
    return file_out_of_memory();  // the name's copy or a new slot cannot be had
  }
  if (slot < 0) return raise_error(file_error_of(slot, file_action::open));
  file_number_bind(number, slot);
  file_slot& record = slot_at(slot);
  record.mode = static_cast<uint8_t>(entry.stored_mode);
  record.column = 1;

  if (mode == 1) {
    int64_t length = default_record_length;
    if (length_given == 1 && record_length != -1) length = record_length;
    auto* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length)]();
    if (!buffer) {
      // A record this long cannot be held: the open does not stand.
      slot_close(slot);
      return raise_error(7);
    }
    record.record_length = length;
    record.record_buffer = buffer;
  }
  if (mode == 5) {
    int64_t size = slot_size(slot);
    if (size > 0) slot_seek(slot, size);
  }
  if (mode == 3) {
    // A text saved with a UTF-8 byte order mark (as Notepad saves it) is
    // read from after the mark; a Ctrl+Z where the text starts ends it.
    const int64_t size = slot_size(slot);
    if (size == 0) return;
    uint8_t first[4] = {};
    const int64_t looked = size < 4 ? size : 4;
    int32_t code = slot_read(slot, slot_here, first, looked);
    if (code != 0) return raise_error(file_error_of(code, file_action::first_read));
    const bool marked = looked >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF;
    const int64_t text_start = marked ? 3 : 0;
    if (text_start < looked && first[text_start] == 26) slot_at(slot).past_end = 1;
    slot_seek(slot, text_start);
  }
}

void file_open_by_letter(str_desc* mode_text, int32_t number, str_desc* name, int64_t record_length,
                         int32_t length_given) {
  if (g_error.error_pending) return;
  if (mode_text->length == 0) return raise_error(54);
  int32_t mode = 0;
  switch (mode_text->chars[0] & ~0x20) {
    case 'R':
      mode = 1;
      break;
    case 'B':
      mode = 2;
      break;
    case 'I':
      mode = 3;
      break;
    case 'O':
      mode = 4;
      break;
    case 'A':
      mode = 5;
      break;
    default:
      return raise_error(54);
  }
  file_open(name, mode, 0, 0, number, length_given == 1 ? record_length : 0, length_given);
}

void file_close(int32_t number, int32_t number_given) {
  if (g_error.error_pending) return;
  // Buffered PRINT # lines are written as the file closes; a failure to
  // write them is the CLOSE's error (the file keeps whole lines).
  int32_t code = 0;
  if (number_given == 1) {
    if (number < 0) return;  // network connections are not available
    if (file_number_check(number) == number_in_use) code = slot_close(file_number_slot(number));
  } else {
    for (int32_t n = 1; n <= file_number_limit(); ++n) {
      if (file_number_slot(n) == -1) continue;
      const int32_t closed = slot_close(file_number_slot(n));
      if (code == 0) code = closed;
    }
  }
  if (code != 0) file_raise_slot_error(code);
}

void file_flush_all() {
  slot_flush_all();
  file_settle();
}

bool file_settle() {
  std::string failed;
  if (plat_whole_settle(failed) == 0) return true;
  // The dialog of the CLOSE has come and gone: the run's outcome says it.
  g_diagnostics.work_incomplete.store(true);
  diagnostic_line(failed + " could not be put in place (" +
                  plat_whole_error_text(plat_whole_last_error()) + "); its lines are in its " +
                  plat_whole_part_ending + " file beside it");
  return false;
}

// The characters of a string being read cannot be held: the same
// critical error as a string pool that cannot grow.
void file_out_of_memory() { raise_error(512); }

int32_t file_free_number() { return file_number_first_free(); }

int64_t file_lof(int32_t number) {
  int32_t slot = open_slot(number);
  if (slot < 0) return 0;
  int64_t size = slot_size(slot);
  if (size >= 0) return size;
  file_raise_slot_error(static_cast<int32_t>(size));
  return 0;
}

int64_t file_loc(int32_t number) {
  int32_t slot = open_slot(number);
  if (slot < 0) return 0;
  const file_slot& record = slot_at(slot);
  if (record.is_screen) {
    raise_error(5);
    return 0;
  }
  if (record.mode == 1) return record.position / record.record_length + 1;
  if (record.mode == 2) return record.position;
  if (record.position == 0) return 1;
  return (record.position - 1) / 128 + 1;
}

void file_seek(int32_t number, int64_t position) {
  if (g_error.error_pending) return;
  int32_t slot = open_slot(number);
  if (slot < 0) return;
  const file_slot& record = slot_at(slot);
  if (record.mode == 1) {
    if (position < 1) return raise_error(63);
    if (!multiply(position - 1, record.record_length, position) ||
        position == std::numeric_limits<int64_t>::max())
      return raise_error(63);
    position += 1;
  }
  if (position < 1) return raise_error(63);
  int32_t code = slot_seek(slot, position - 1);
  if (code == 0) return;
  raise_error(file_error_of(code, file_action::seek));
}

int64_t file_seek_pos(int32_t number) {
  int32_t slot = open_slot(number);
  if (slot < 0) return 0;
  const file_slot& record = slot_at(slot);
  if (record.is_screen) return 0;
  if (record.mode == 1) return record.position / record.record_length + 1;
  return record.position + 1;
}

void file_lock_range(int32_t number, int64_t first, int64_t last, int32_t which) {
  lock_or_unlock(number, first, last, which, true);
}

void file_unlock_range(int32_t number, int64_t first, int64_t last, int32_t which) {
  lock_or_unlock(number, first, last, which, false);
}

void file_write_bytes(int32_t number, int64_t offset, const void* buffer, int64_t count) {
  if (g_error.error_pending) return;
  int32_t slot = open_slot(number);
  if (slot < 0) return;
  if (!slot_at(slot).can_write) return raise_error(75);
  int32_t code = slot_write(slot, offset, buffer, count);
  if (code != 0) file_raise_slot_error(code);
}

void file_read_bytes(int32_t number, int64_t offset, void* buffer, int64_t count) {
  g_files.bytes_read = 0;
  if (g_error.error_pending) return;
  int32_t slot = open_slot(number);
  if (slot < 0) return;
  if (!slot_at(slot).can_read) return raise_error(75);
  int32_t code = slot_read(slot, offset, buffer, count);
  g_files.bytes_read = slot_last_read_count();
  if (code != 0 && code != handle_end_of_file) file_raise_slot_error(code);
}

int64_t file_bytes_read() { return g_files.bytes_read; }

void files_reset() {
  slots_reset();
  plat_file_faults_clear();
  plat_whole_faults_clear();
}
