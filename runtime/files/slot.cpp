// The file handle layer. Sections: slot table; open; read (with the
// read-ahead) and the byte interface of sequential input; write, seek,
// size; locks; release and close.
//
// PRINT # statements are kept in a per-slot buffer of whole statements and
// given to the OS in one write when it is full and whenever the buffer could
// be seen or the run could stop (slot_flush_all, and any other operation on
// the file). Before a buffer takes its first statement, disk room for the
// whole buffer is reserved past the position, so its later write cannot fail
// for lack of space; where room cannot be reserved, each statement is
// written at once, and a failure shows at its own statement.
//
// The read-ahead of a slot holds bytes read from the OS past the logical
// position. A write to the same file through any slot, or an open that
// empties the file, drops it, and so does a seek outside it. The OS file
// pointer may then lag behind `position`; it is moved lazily before the
// next transfer that reaches the OS.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/files/file_name.h"
#include "runtime/files/file_store.h"
#include "runtime/files/slot.h"

namespace {

constexpr int64_t chunk_bytes = 0xFFFFFFFFll;  // the largest single OS transfer
constexpr int64_t read_ahead_bytes = 32768;
constexpr int64_t write_buffer_bytes = 32768;

// One slot: the record the statements see and what only this layer keeps.
struct slot_entry {
  file_slot record;                              // file_slots[slot]
  plat_file_handle handle = plat_file_no_handle;  // slot_handles[slot]
  std::vector<uint8_t> ahead;    // read-ahead; capacity read_ahead_bytes once used
  int64_t ahead_start = 0;       // file offset of ahead[0]
  uint64_t identity = 0;         // which file the slot has open; 0 when unknown
  int64_t os_position = -1;      // where the OS file pointer is; -1 unknown
  std::vector<uint8_t> pending;  // whole PRINT # statements not yet written
  int64_t pending_start = 0;     // file offset of pending[0]
  int64_t reserved_end = 0;      // disk room is reserved up to this offset
  std::string name;              // the name the file was opened by, as the program wrote it
  // A file opened for output takes its new contents in a part file
  // (`handle`) that replaces it at the close; `target` is the file itself,
  // held open (and emptied) meanwhile. No handle for every other file.
  plat_file_handle target = plat_file_no_handle;
};

struct slot_table {
  std::vector<slot_entry> entries;  // indexed by slot; never shrinks
  std::vector<int32_t> free_slots;  // released slot indexes, last on top
  int64_t next_slot_id = 0;         // serial number of the next allocation
  std::string os_name;              // scratch copy of the name being opened
  int64_t last_read_count = 0;      // bytes the last slot_read delivered
  int32_t pending_slots = 0;        // slots whose write buffer holds bytes
};
slot_table g_slots;

bool valid_index(int32_t slot) {
  return slot >= 0 && slot < static_cast<int32_t>(g_slots.entries.size());
}

void drop_ahead(slot_entry& e) { e.ahead.clear(); }

// Drops the read-ahead of every slot on the file `identity` (of every slot
// when the file cannot be told): its bytes may have changed.
void drop_ahead_of_file(uint64_t identity) {
  for (slot_entry& e : g_slots.entries)
    if (identity == 0 || e.identity == 0 || e.identity == identity) e.ahead.clear();
}

// Moves the OS file pointer to the slot's position when it is elsewhere.
int32_t sync_os_position(slot_entry& e) {
  int64_t position = e.record.position;
  if (e.os_position == position) return handle_ok;
  if (plat_file_seek(e.handle, position) != 0) {
    e.os_position = -1;
    return handle_not_permitted;
  }
  e.os_position = position;
  return handle_ok;
}

// Writes a slot's buffered statements in one write. A failure cuts the file
// back to where the buffer began, so the file keeps whole statements.
int32_t flush_pending(slot_entry& e) {
  if (e.pending.empty()) return handle_ok;
  const int64_t start = e.pending_start;
  plat_file_piece piece{e.pending.data(), static_cast<uint32_t>(e.pending.size())};
  e.pending.clear();
  g_slots.pending_slots -= 1;
  int32_t code = handle_ok;
  if (e.os_position != start && plat_file_seek(e.handle, start) != 0) {
    code = handle_not_permitted;
  } else {
    uint32_t done = 0;
    code = plat_file_write_reserved(e.handle, &piece, 1, done);
    if (code != 0 && done > 0) plat_file_truncate(e.handle, start);
  }
  e.os_position = code == 0 ? start + piece.count : -1;
  if (code != 0) e.record.position = start;
  return code;
}

// Writes the buffers of every slot on the file `identity` (every buffer when
// the file cannot be told): something is about to look at that file.
int32_t flush_file(uint64_t identity) {
  if (g_slots.pending_slots == 0) return handle_ok;
  int32_t first_error = handle_ok;
  for (slot_entry& e : g_slots.entries) {
    if (e.pending.empty() || (identity != 0 && e.identity != 0 && e.identity != identity))
      continue;
    const int32_t code = flush_pending(e);
    if (first_error == handle_ok) first_error = code;
  }
  return first_error;
}

// Takes a PRINT # statement into the slot's buffer; false when it must be
// written at once (no room could be reserved, or it does not fit).
bool buffer_statement(slot_entry& e, const plat_file_piece* pieces, int32_t count, int64_t total,
                      int32_t& code) {
  code = handle_ok;
  // An injected write failure stands for the write of this statement.
  if (total > write_buffer_bytes || plat_file_write_fault_armed()) return false;
  if (!e.pending.empty() &&
      static_cast<int64_t>(e.pending.size()) + total > write_buffer_bytes) {
    code = flush_pending(e);
    if (code != handle_ok) return true;
  }
  if (e.pending.empty()) {
    const int64_t start = e.record.position;
    if (start + write_buffer_bytes > e.reserved_end) {
      if (plat_file_reserve(e.handle, start, write_buffer_bytes) != 0) return false;
      e.reserved_end = start + write_buffer_bytes;
    }
    e.pending_start = start;
    e.pending.reserve(static_cast<size_t>(write_buffer_bytes));
    g_slots.pending_slots += 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    const auto* bytes = static_cast<const uint8_t*>(pieces[i].bytes);
    e.pending.insert(e.pending.end(), bytes, bytes + pieces[i].count);
  }
  e.record.position += total;
  return true;
}

// Gives back the room reserved past the file's end (the file is closing).
void unreserve(slot_entry& e) {
  if (e.reserved_end == 0) return;
  int64_t size = 0;
  if (plat_file_size(e.handle, size) == 0) plat_file_unreserve(e.handle, size, e.reserved_end);
  e.reserved_end = 0;
}

int32_t write_pieces(int32_t slot, const plat_file_piece* pieces, int32_t count, bool may_buffer);

void give_back(int32_t slot) { g_slots.free_slots.push_back(slot); }

bool same_letter(char c, char upper) { return c == upper || c == upper + 32; }

// Serial device names: "COM" + port number without a leading zero + ":" +
// options. Returns 0 for an ordinary file name, 1 for a well-formed serial
// name (port in `port`), -11 for a malformed one.
int32_t serial_name(const std::string& name, int32_t& port) {
  if (name.size() < 4 || !same_letter(name[0], 'C') || !same_letter(name[1], 'O') ||
      !same_letter(name[2], 'M'))
    return 0;
  size_t colon = name.find(':', 3);
  if (colon == std::string::npos) return 0;
  std::string digits = name.substr(3, colon - 3);
  if (!digits.empty() && digits[0] == '0') return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  if (digits.empty() || digits.size() > 3) return handle_bad_name;
  port = std::stoi(digits);
  if (port < 1 || port > 255) return handle_bad_name;
  return 1;
}

// True when a live slot other than `slot` reads the file `handle` is on
// (`identity` is the file's).
bool open_for_reading(int32_t slot, plat_file_handle handle, uint64_t identity) {
  for (int32_t other = 0; other < static_cast<int32_t>(g_slots.entries.size()); ++other) {
    const slot_entry& e = g_slots.entries[other];
    // Identities differ only for different files (0: not known).
    const bool may_be_same = e.identity == identity || e.identity == 0 || identity == 0;
    if (other != slot && e.record.is_open && e.record.can_read && may_be_same &&
        plat_file_same(e.handle, handle))
      return true;
  }
  return false;
}

// An output's lines go to a part file that takes the output's name at the
// close, so that however the process ends (even killed, or the power lost)
// the name never holds a line cut in two: it holds the emptied file until
// the close and the whole of what was written after it. Where the folder
// takes no new file, the output is written in place.
void write_to_part(slot_entry& e) {
  plat_file_handle part = plat_file_no_handle;
  if (plat_file_open_part(e.handle, part) != 0) return;
  e.target = e.handle;
  e.handle = part;
}

// Puts an output's part file in its place and closes the output's own
// handle; returns the code of a failed rename (the part file then stays).
int32_t put_part_in_place(slot_entry& e) {
  if (e.target == plat_file_no_handle) return handle_ok;
  const int32_t code = plat_file_replace(e.handle, e.target);
  plat_file_close(e.target);
  e.target = plat_file_no_handle;
  return code;
}

}  // namespace

// ---- Slot table ----

int32_t slot_alloc() {
  int32_t slot;
  if (!g_slots.free_slots.empty()) {
    slot = g_slots.free_slots.back();
    g_slots.free_slots.pop_back();
  } else {
    slot = static_cast<int32_t>(g_slots.entries.size());
    g_slots.entries.emplace_back();
  }
  slot_entry& e = g_slots.entries[slot];
  e.record = file_slot{};
  e.record.slot_id = g_slots.next_slot_id++;
  e.handle = plat_file_no_handle;
  e.target = plat_file_no_handle;
  drop_ahead(e);
  e.identity = 0;
  e.os_position = -1;
  return slot;
}

int32_t slot_is_live(int32_t slot) {
  if (!valid_index(slot)) return 0;
  const file_slot& record = g_slots.entries[slot].record;
  return (record.is_open || record.is_screen) ? 1 : 0;
}

file_slot& slot_at(int32_t slot) { return g_slots.entries[slot].record; }

int32_t slot_count() { return static_cast<int32_t>(g_slots.entries.size()); }

// ---- Open ----

int32_t slot_open(str_desc* name, int32_t access, int32_t lock, int32_t creation) {
  flush_file(0);  // an open may empty or share a file with buffered statements
  std::string& os_name = g_slots.os_name;
  os_name.assign(reinterpret_cast<const char*>(name->chars), static_cast<size_t>(name->length));
  file_name_for_system(os_name);

  int32_t slot = slot_alloc();
  file_slot& record = g_slots.entries[slot].record;

  if (os_name.size() >= 5 && same_letter(os_name[0], 'S') && same_letter(os_name[1], 'C') &&
      same_letter(os_name[2], 'R') && same_letter(os_name[3], 'N') && os_name[4] == ':') {
    record.is_screen = 1;
    return slot;
  }

  record.can_read = (access & 1) ? 1 : 0;
  record.can_write = (access & 2) ? 1 : 0;
  record.lock_read = (lock & 1) ? 1 : 0;
  record.lock_write = (lock & 2) ? 1 : 0;
  record.position = 0;

  int32_t port = 0;
  int32_t serial = serial_name(os_name, port);
  if (serial != 0) {
    // Serial ports are not available on this system.
    give_back(slot);
    return serial < 0 ? serial : handle_not_ready;
  }
  // No file has a NUL in its name; the OS would see only the text before it.
  if (os_name.find('\0') != std::string::npos) {
    give_back(slot);
    return handle_bad_name;
  }

  uint32_t desired = 0;
  if (access & 1) desired |= plat_file_access_read;
  if (access & 2) desired |= plat_file_access_write;
  uint32_t share = plat_file_share_read | plat_file_share_write;
  if (lock & 1) share &= ~plat_file_share_read;
  if (lock & 2) share &= ~plat_file_share_write;
  int32_t disposition =
      creation == create_never ? plat_file_open_existing : plat_file_open_always;

  for (char& c : os_name)
    if (c == '/') c = '\\';
  const char* os_text = os_name.c_str();

  for (;;) {
    plat_file_handle handle = plat_file_no_handle;
    int32_t code = plat_file_open(os_text, desired, share, disposition, handle);
    uint64_t identity = code == 0 ? plat_file_identity(handle) : 0;
    if (code == 0 && creation == create_truncate && open_for_reading(slot, handle, identity)) {
      // Emptying a file this run is reading would lose what is still to be read.
      plat_file_close(handle);
      give_back(slot);
      return handle_denied;
    }
    if (code == 0 && creation == create_truncate) {
      int64_t size = 0;
      if (plat_file_size(handle, size) == 0 && size != 0) {
        // Emptied through the handle just opened: the file the sharing rules
        // allowed, without opening its name a second time.
        code = plat_file_truncate(handle, 0);
        if (code != 0) {
          plat_file_close(handle);
          handle = plat_file_no_handle;
        }
        // Emptying the file changes bytes other slots may have read ahead.
        drop_ahead_of_file(code == 0 ? identity : 0);
      }
    }
    if (code == 0) {
      slot_entry& e = g_slots.entries[slot];
      e.name.assign(reinterpret_cast<const char*>(name->chars), static_cast<size_t>(name->length));
      file_name_for_system(e.name);  // as the system and the user's messages spell it
      e.handle = handle;
      e.identity = identity;
      e.os_position = 0;
      record.is_open = 1;
      if (creation == create_truncate && access == 2) write_to_part(e);  // OUTPUT
      return slot;
    }
    if (creation == create_fallback) {
      desired = plat_file_access_read;
      record.can_read = 1;
      record.can_write = 0;
      creation = create_fallback_read;
      continue;
    }
    if (creation == create_fallback_read) {
      desired = plat_file_access_write;
      record.can_read = 0;
      record.can_write = 1;
      creation = create_fallback_write;
      continue;
    }
    give_back(slot);
    return code;
  }
}

// ---- Read ----

int32_t slot_read(int32_t slot, int64_t offset, void* buffer, int64_t count) {
  g_slots.last_read_count = 0;
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  file_slot& record = e.record;
  if (!record.can_read) return handle_not_permitted;
  if (count < 0) return handle_bad_argument;
  if (offset != -1) {
    int32_t code = slot_seek(slot, offset);
    if (code != 0) return code;
  }

  auto* out = static_cast<uint8_t*>(buffer);
  int64_t remaining = count;

  // Bytes already read ahead.
  if (!e.ahead.empty()) {
    int64_t end = e.ahead_start + static_cast<int64_t>(e.ahead.size());
    if (record.position >= e.ahead_start && record.position < end) {
      int64_t n = std::min(remaining, end - record.position);
      std::memcpy(out, e.ahead.data() + (record.position - e.ahead_start),
                  static_cast<size_t>(n));
      out += n;
      remaining -= n;
      record.position += n;
      g_slots.last_read_count += n;
    }
  }

  while (remaining > 0) {
    int32_t code = sync_os_position(e);
    if (code != 0) return code;
    uint32_t asked = 0;
    uint32_t got = 0;
    if (remaining < read_ahead_bytes) {
      // Refill the read-ahead from here and serve the request from it.
      e.ahead.resize(static_cast<size_t>(read_ahead_bytes));
      flush_file(e.identity);
      code = plat_file_read(e.handle, e.ahead.data(), static_cast<uint32_t>(read_ahead_bytes), got);
      e.ahead.resize(code == 0 ? got : 0);
      e.ahead_start = record.position;
      if (code != 0) {
        e.os_position = -1;
        return code;
      }
      e.os_position = record.position + got;
      int64_t n = std::min<int64_t>(remaining, got);
      std::memcpy(out, e.ahead.data(), static_cast<size_t>(n));
      asked = static_cast<uint32_t>(remaining);
      got = static_cast<uint32_t>(n);
    } else {
      drop_ahead(e);
      asked = static_cast<uint32_t>(std::min(remaining, chunk_bytes));
      flush_file(e.identity);
      code = plat_file_read(e.handle, out, asked, got);
      if (code != 0) {
        e.os_position = -1;
        return code;
      }
      e.os_position = record.position + got;
    }
    out += got;
    remaining -= got;
    record.position += got;
    g_slots.last_read_count += got;
    if (got < asked) {
      std::memset(out, 0, static_cast<size_t>(remaining));
      record.past_end = 1;
      return handle_end_of_file;
    }
  }
  record.past_end = 0;
  return handle_ok;
}

int64_t slot_last_read_count() { return g_slots.last_read_count; }

namespace {

[[gnu::noinline]] int32_t read_byte_from_os(int32_t slot, uint8_t& byte) {
  return slot_read(slot, -1, &byte, 1);
}

}  // namespace

int32_t slot_read_byte(int32_t slot, uint8_t& byte) {
  if (valid_index(slot)) {
    slot_entry& e = g_slots.entries[slot];
    file_slot& record = e.record;
    uint64_t at = static_cast<uint64_t>(record.position - e.ahead_start);
    if (at < e.ahead.size() && record.is_open && record.can_read) {
      byte = e.ahead[at];
      record.position += 1;
      record.past_end = 0;
      g_slots.last_read_count = 1;
      return handle_ok;
    }
  }
  return read_byte_from_os(slot, byte);
}

namespace {

// slot_read_run beyond the read-ahead: refills it as often as needed.
constexpr int64_t big_run_bytes = 1 << 20;  // a run past this reserves its room at once

[[gnu::noinline]] int32_t read_run_refilling(int32_t slot, const slot_stop_set& stops,
                                             std::vector<uint8_t>& out, int64_t max_bytes,
                                             int32_t& stop) {
  slot_entry& e = g_slots.entries[slot];
  file_slot& record = e.record;
  int64_t taken = 0;
  bool reserved = false;
  for (;;) {
    if (!reserved && taken >= big_run_bytes) {
      // A run this long takes the rest of the file, or up to its limit, in
      // one allocation: growing by doubling would hold up to three times
      // the run while it is copied.
      reserved = true;
      int64_t size = 0;
      if (plat_file_size(e.handle, size) == 0 && size > record.position)
        out.reserve(out.size() +
                    static_cast<size_t>(std::min(size - record.position, max_bytes - taken)));
    }
    uint64_t at = static_cast<uint64_t>(record.position - e.ahead_start);
    if (at >= e.ahead.size()) {
      // Refill the read-ahead: read one byte through it, then step back.
      uint8_t byte = 0;
      int32_t code = slot_read(slot, -1, &byte, 1);
      if (code == handle_end_of_file) {
        stop = -1;  // slot_read has set past_end
        return handle_ok;
      }
      if (code != 0) return code;
      record.position -= 1;
      at = 0;
    }
    const uint8_t* bytes = e.ahead.data() + at;
    size_t available = e.ahead.size() - at;
    size_t n = 0;
    while (n < available && !stops.is_stop[bytes[n]]) ++n;
    bool limited = static_cast<int64_t>(n) > max_bytes - taken;
    if (limited) n = static_cast<size_t>(max_bytes - taken);
    out.insert(out.end(), bytes, bytes + n);
    record.position += static_cast<int64_t>(n);
    taken += static_cast<int64_t>(n);
    record.past_end = 0;
    if (limited) return handle_ok;  // stop stays -2
    if (n < available) {
      stop = bytes[n];
      record.position += 1;
      g_slots.last_read_count = 1;
      return handle_ok;
    }
  }
}

}  // namespace

int32_t slot_read_run(int32_t slot, const slot_stop_set& stops, std::vector<uint8_t>& out,
                      int64_t max_bytes, int32_t& stop) {
  stop = -2;
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  file_slot& record = e.record;
  if (!record.can_read) return handle_not_permitted;
  // The usual case: the run and its stop byte are in the read-ahead.
  uint64_t at = static_cast<uint64_t>(record.position - e.ahead_start);
  if (at < e.ahead.size()) {
    const uint8_t* bytes = e.ahead.data() + at;
    const uint8_t* end = e.ahead.data() + e.ahead.size();
    const uint8_t* p = bytes;
    while (p < end && !stops.is_stop[*p]) ++p;
    size_t n = static_cast<size_t>(p - bytes);
    if (p < end && static_cast<int64_t>(n) <= max_bytes) {
      out.insert(out.end(), bytes, p);
      record.position += static_cast<int64_t>(n) + 1;
      record.past_end = 0;
      g_slots.last_read_count = 1;
      stop = *p;
      return handle_ok;
    }
  }
  return read_run_refilling(slot, stops, out, max_bytes, stop);
}

namespace {

[[gnu::noinline]] int32_t seek_back(int32_t slot) {
  return slot_seek(slot, g_slots.entries[slot].record.position - 1);
}

}  // namespace

int32_t slot_unread(int32_t slot) {
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  if (e.record.position > e.ahead_start && !e.ahead.empty()) {
    e.record.position -= 1;  // still inside the read-ahead: no OS call needed
    return handle_ok;
  }
  return seek_back(slot);
}

int32_t slot_peek(int32_t slot, int64_t offset) {
  if (!valid_index(slot)) return -1;
  const slot_entry& e = g_slots.entries[slot];
  const file_slot& record = e.record;
  if (!record.is_open || !record.can_read) return -1;
  const uint64_t at = static_cast<uint64_t>(record.position + offset - e.ahead_start);
  return at < e.ahead.size() ? e.ahead[at] : -1;
}

void slot_step_ahead(int32_t slot, int64_t count) {
  file_slot& record = g_slots.entries[slot].record;
  record.position += count;
  record.past_end = 0;
  g_slots.last_read_count = 1;
}

// ---- Write, seek, size ----

int32_t slot_write_pieces(int32_t slot, const plat_file_piece* pieces, int32_t count) {
  return write_pieces(slot, pieces, count, false);
}

int32_t slot_print(int32_t slot, const plat_file_piece* pieces, int32_t count) {
  return write_pieces(slot, pieces, count, true);
}

namespace {

int32_t write_pieces(int32_t slot, const plat_file_piece* pieces, int32_t count, bool may_buffer) {
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  file_slot& record = e.record;
  if (!record.can_write) return handle_not_permitted;
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += pieces[i].count;
  if (count < 0 || count > 8 || total > chunk_bytes) return handle_bad_argument;
  if (total == 0) return handle_ok;
  // The write may change bytes that slots on this file have read ahead.
  drop_ahead_of_file(e.identity);
  int32_t code = handle_ok;
  if (may_buffer && buffer_statement(e, pieces, count, total, code)) return code;
  code = flush_pending(e);
  if (code != 0) return code;
  code = sync_os_position(e);
  if (code != 0) return code;

  int64_t size_before = -1;
  if (plat_file_size(e.handle, size_before) != 0) size_before = -1;
  uint32_t done = 0;
  code = plat_file_write(e.handle, pieces, count, done);
  if (code == 0) {
    record.position += done;
    e.os_position = record.position;
    return handle_ok;
  }
  // Undo: no cut line stays in the file for the next write to be glued to.
  if (done > 0 && size_before >= 0) plat_file_truncate(e.handle, size_before);
  e.os_position = -1;
  return code;
}

}  // namespace

int32_t slot_write(int32_t slot, int64_t offset, const void* buffer, int64_t count) {
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  if (!e.record.can_write) return handle_not_permitted;
  if (count < 0) return handle_bad_argument;
  if (offset != -1) {
    int32_t code = slot_seek(slot, offset);
    if (code != 0) return code;
  }
  if (count == 0) return handle_ok;
  if (count <= chunk_bytes) {
    plat_file_piece piece{buffer, static_cast<uint32_t>(count)};
    return slot_write_pieces(slot, &piece, 1);
  }
  // Larger than one OS transfer: in chunks, all undone when one fails.
  int64_t start = e.record.position;
  int64_t size_before = -1;
  if (plat_file_size(e.handle, size_before) != 0) size_before = -1;
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int64_t at = 0; at < count; at += chunk_bytes) {
    plat_file_piece piece{in + at, static_cast<uint32_t>(std::min(count - at, chunk_bytes))};
    int32_t code = slot_write_pieces(slot, &piece, 1);
    if (code != 0) {
      if (size_before >= 0) plat_file_truncate(g_slots.entries[slot].handle, size_before);
      g_slots.entries[slot].record.position = start;
      g_slots.entries[slot].os_position = -1;
      return code;
    }
  }
  return handle_ok;
}

int32_t slot_seek(int32_t slot, int64_t offset) {
  if (!slot_is_live(slot)) return handle_not_live;
  if (offset < 0) return handle_bad_argument;
  slot_entry& e = g_slots.entries[slot];
  file_slot& record = e.record;
  if (record.is_screen) return handle_not_permitted;  // no handle to move
  if (int32_t code = flush_file(e.identity); code != handle_ok) return code;
  if (!e.ahead.empty() && offset >= e.ahead_start &&
      offset <= e.ahead_start + static_cast<int64_t>(e.ahead.size())) {
    record.position = offset;
    return handle_ok;
  }
  drop_ahead(e);
  if (plat_file_seek(e.handle, offset) != 0) {
    e.os_position = -1;
    return handle_not_permitted;
  }
  e.os_position = offset;
  record.position = offset;
  return handle_ok;
}

int64_t slot_tell(int32_t slot) {
  if (!slot_is_live(slot)) return handle_not_live;
  return g_slots.entries[slot].record.position;
}

int64_t slot_size(int32_t slot) {
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  if (e.record.is_screen) return handle_bad_argument;
  flush_file(e.identity);
  int64_t size = 0;
  if (plat_file_size(e.handle, size) != 0) return handle_not_permitted;
  return size;
}

int32_t slot_at_end(int32_t slot) {
  if (!slot_is_live(slot)) return handle_not_live;
  return g_slots.entries[slot].record.position >= slot_size(slot) ? 1 : 0;
}

int32_t slot_past_end(int32_t slot) {
  if (!slot_is_live(slot)) return handle_not_live;
  return g_slots.entries[slot].record.past_end ? 1 : 0;
}

// ---- Locks ----

namespace {

int32_t lock_or_unlock(int32_t slot, int64_t first, int64_t last, bool lock) {
  if (!slot_is_live(slot)) return handle_not_live;
  if (first == -1) first = 0;
  if (first < 0 || last < -1) return handle_bad_argument;
  uint64_t length = last == -1 ? ~uint64_t{0} : static_cast<uint64_t>(last - first + 1);
  if (last != -1 && last < first) return handle_bad_argument;
  const slot_entry& e = g_slots.entries[slot];
  if (e.record.is_screen) return handle_io_failure;  // nothing to lock
  flush_file(e.identity);
  int32_t code = lock ? plat_file_lock(e.handle, static_cast<uint64_t>(first), length)
                      : plat_file_unlock(e.handle, static_cast<uint64_t>(first), length);
  if (code == 0) return handle_ok;
  return code == handle_denied ? handle_denied : handle_io_failure;
}

}  // namespace

int32_t slot_lock(int32_t slot, int64_t first, int64_t last) {
  return lock_or_unlock(slot, first, last, true);
}

int32_t slot_unlock(int32_t slot, int64_t first, int64_t last) {
  return lock_or_unlock(slot, first, last, false);
}

// ---- Release and close ----

int32_t slot_release(int32_t slot) {
  if (!slot_is_live(slot)) return handle_not_live;
  file_slot& record = g_slots.entries[slot].record;
  record.is_open = 0;
  record.is_screen = 0;  // a released screen slot must not stay live
  if (record.file_number != 0) file_number_unbind(record.file_number);
  g_slots.free_slots.push_back(slot);
  return handle_ok;
}

int32_t slot_close(int32_t slot) {
  bool screen = slot_is_live(slot) && g_slots.entries[slot].record.is_screen;
  // The buffered statements go out first; a failure is the close's to report.
  const int32_t written = slot_is_live(slot) ? flush_pending(g_slots.entries[slot]) : handle_ok;
  int32_t code = slot_release(slot);
  if (code != 0) return code;
  slot_entry& e = g_slots.entries[slot];
  // The screen opened as RANDOM holds a record too.
  delete[] e.record.record_buffer;
  e.record.record_buffer = nullptr;
  delete[] e.record.field_strings;
  e.record.field_strings = nullptr;
  if (screen) return handle_ok;  // no handle
  drop_ahead(e);
  unreserve(e);
  const int32_t replaced = put_part_in_place(e);
  plat_file_close(e.handle);
  e.handle = plat_file_no_handle;
  e.os_position = -1;
  return written != handle_ok ? written : replaced;
}

int32_t slot_flush_all() { return flush_file(0); }

const std::string& slot_name(int32_t slot) {
  static const std::string none;
  return valid_index(slot) ? g_slots.entries[slot].name : none;
}

void slots_reset() {
  for (slot_entry& e : g_slots.entries) {
    if (e.record.is_open) {
      flush_pending(e);
      unreserve(e);
      put_part_in_place(e);
      plat_file_close(e.handle);
    }
    delete[] e.record.record_buffer;
    delete[] e.record.field_strings;
  }
  g_slots = slot_table{};
  g_files = file_store{};
}
