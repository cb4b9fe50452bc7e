// Reading from a slot: slot_read with its read-ahead, and the byte
// interface of sequential input (slot_read_byte, slot_read_run,
// slot_skip_run, slot_unread, slot_peek, slot_step_ahead). Every read moves
// the slot through advance() (slot_table.h), which sets the position,
// past_end and the last read count together. See slot_table.h for the read-ahead.
#include <algorithm>
#include <cstring>

#include "runtime/files/slot.h"
#include "runtime/files/slot_table.h"

using namespace slot_internal;

namespace {

// take_run found no stop byte in the rest of the read-ahead.
constexpr int32_t ahead_used_up = -3;

// The entry of an open slot that may be read; nullptr otherwise.
slot_entry* readable_entry(int32_t slot) {
  if (!valid_index(slot)) return nullptr;
  slot_entry& e = g_slots.entries[slot];
  return e.record.is_open && e.record.can_read ? &e : nullptr;
}

// Where the position lies in the read-ahead; ahead.size() or more when
// it lies outside.
uint64_t ahead_index(const slot_entry& e) {
  return static_cast<uint64_t>(e.record.position - e.ahead_start);
}

// Refills the read-ahead from the position: up to read_ahead_bytes from the
// OS, fewer at the end of the file (none there). The position stays.
int32_t fill_ahead(slot_entry& e) {
  int32_t code = sync_os_position(e);
  if (code != handle_ok) return code;
  e.ahead.resize(static_cast<size_t>(read_ahead_bytes));
  flush_file(e.identity);
  uint32_t got = 0;
  code = plat_file_read(e.handle, e.ahead.data(), static_cast<uint32_t>(read_ahead_bytes), got);
  e.ahead.resize(code == handle_ok ? got : 0);
  e.ahead_start = e.record.position;
  e.os_position = code == handle_ok ? e.record.position + got : position_unknown;
  return code;
}

// Reads `count` bytes, at least read_ahead_bytes, straight into `out`
// past the read-ahead, which it drops. `got` is the count delivered.
int32_t read_direct(slot_entry& e, uint8_t* out, uint32_t count, uint32_t& got) {
  got = 0;
  int32_t code = sync_os_position(e);
  if (code != handle_ok) return code;
  drop_ahead(e);
  flush_file(e.identity);
  code = plat_file_read(e.handle, out, count, got);
  e.os_position = code == handle_ok ? e.record.position + got : position_unknown;
  return code;
}

}  // namespace

int32_t slot_read(int32_t slot, int64_t offset, void* buffer, int64_t count) {
  g_slots.last_read_count = 0;
  slot_entry* live = live_entry(slot);
  if (!live) return handle_not_live;
  slot_entry& e = *live;
  if (!e.record.can_read) return handle_not_permitted;
  if (count < 0) return handle_bad_argument;
  if (offset != slot_here) {
    int32_t code = slot_seek(slot, offset);
    if (code != handle_ok) return code;
  }

  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = 0;
  // Takes `n` bytes of the read-ahead from the position.
  auto take_ahead = [&](int64_t n) {
    if (n > 0)
      std::memcpy(out + delivered, e.ahead.data() + ahead_index(e), static_cast<size_t>(n));
    delivered += n;
    advance(e, n, delivered, false);
  };

  if (ahead_index(e) < e.ahead.size())
    take_ahead(std::min<int64_t>(count, static_cast<int64_t>(e.ahead.size() - ahead_index(e))));
  while (delivered < count) {
    const int64_t remaining = count - delivered;
    int64_t asked = remaining;
    int64_t got = 0;
    if (remaining < read_ahead_bytes) {
      // Refill the read-ahead from here and serve the request from it.
      if (int32_t code = fill_ahead(e); code != handle_ok) return code;
      got = std::min<int64_t>(remaining, static_cast<int64_t>(e.ahead.size()));
      take_ahead(got);
    } else {
      asked = std::min(remaining, chunk_bytes);
      uint32_t direct = 0;
      int32_t code = read_direct(e, out + delivered, static_cast<uint32_t>(asked), direct);
      if (code != handle_ok) return code;
      got = direct;
      delivered += got;
      advance(e, got, delivered, false);
    }
    if (got < asked) {
      // The end of the file: the rest of the buffer is zero-filled.
      std::memset(out + delivered, 0, static_cast<size_t>(count - delivered));
      advance(e, 0, delivered, true);
      return handle_end_of_file;
    }
  }
  advance(e, 0, delivered, false);
  return handle_ok;
}

int64_t slot_last_read_count() { return g_slots.last_read_count; }

namespace {

[[gnu::noinline]] int32_t read_byte_from_os(int32_t slot, uint8_t& byte) {
  return slot_read(slot, slot_here, &byte, 1);
}

}  // namespace

int32_t slot_read_byte(int32_t slot, uint8_t& byte) {
  if (slot_entry* e = readable_entry(slot)) {
    const uint64_t at = ahead_index(*e);
    if (at < e->ahead.size()) {
      byte = e->ahead[at];
      advance(*e, 1, 1, false);
      return handle_ok;
    }
  }
  return read_byte_from_os(slot, byte);
}

namespace {

// Takes the bytes of the read-ahead from the position up to a stop byte,
// at most `room` of them, into `out` (counted only when `out` is null),
// adding their count to `taken`. Returns the stop byte, taken too (not
// counted); run_too_long when `room` ran out first, ahead_used_up when the
// read-ahead did.
int32_t take_run(slot_entry& e, const slot_stop_set& stops, std::vector<uint8_t>* out, int64_t room,
                 int64_t& taken) {
  const uint8_t* bytes = e.ahead.data() + ahead_index(e);
  const size_t available = e.ahead.size() - ahead_index(e);
  size_t n = 0;
  while (n < available && !stops.is_stop[bytes[n]]) ++n;
  if (static_cast<int64_t>(n) > room) {
    if (out) out->insert(out->end(), bytes, bytes + room);
    taken += room;
    advance(e, room, g_slots.last_read_count, false);
    return run_too_long;
  }
  if (out) out->insert(out->end(), bytes, bytes + n);
  taken += static_cast<int64_t>(n);
  if (n == available) {
    advance(e, static_cast<int64_t>(n), g_slots.last_read_count, false);
    return ahead_used_up;
  }
  advance(e, static_cast<int64_t>(n) + 1, 1, false);
  return bytes[n];
}

// A run through the read-ahead, refilling it as often as needed.
[[gnu::noinline]] int32_t run_refilling(slot_entry& e, const slot_stop_set& stops,
                                        std::vector<uint8_t>* out, int64_t max_bytes, int32_t& stop,
                                        int64_t& taken) {
  for (;;) {
    if (ahead_index(e) >= e.ahead.size()) {
      if (int32_t code = fill_ahead(e); code != handle_ok) {
        g_slots.last_read_count = 0;
        return code;
      }
      if (e.ahead.empty()) {
        advance(e, 0, 0, true);  // the end of the file, as a read that comes up short
        stop = run_end_of_file;
        return handle_ok;
      }
    }
    const int32_t met = take_run(e, stops, out, max_bytes - taken, taken);
    if (met != ahead_used_up) {
      stop = met;
      return handle_ok;
    }
  }
}

}  // namespace

int32_t slot_read_run(int32_t slot, const slot_stop_set& stops, std::vector<uint8_t>& out,
                      int64_t max_bytes, int32_t& stop) {
  stop = run_too_long;
  slot_entry* live = live_entry(slot);
  if (!live) return handle_not_live;
  slot_entry& e = *live;
  if (!e.record.can_read) return handle_not_permitted;
  // The usual case: the run and its stop byte are in the read-ahead.
  if (ahead_index(e) < e.ahead.size()) {
    const uint8_t* bytes = e.ahead.data() + ahead_index(e);
    const uint8_t* end = e.ahead.data() + e.ahead.size();
    const uint8_t* p = bytes;
    while (p < end && !stops.is_stop[*p]) ++p;
    if (p < end && p - bytes <= max_bytes) {
      out.insert(out.end(), bytes, p);
      advance(e, (p - bytes) + 1, 1, false);
      stop = *p;
      return handle_ok;
    }
  }
  int64_t taken = 0;
  return run_refilling(e, stops, &out, max_bytes, stop, taken);
}

int32_t slot_skip_run(int32_t slot, const slot_stop_set& stops, int64_t max_bytes, int32_t& stop,
                      int64_t& skipped) {
  stop = run_too_long;
  skipped = 0;
  slot_entry* live = live_entry(slot);
  if (!live) return handle_not_live;
  slot_entry& e = *live;
  if (!e.record.can_read) return handle_not_permitted;
  return run_refilling(e, stops, nullptr, max_bytes, stop, skipped);
}

namespace {

[[gnu::noinline]] int32_t seek_back(int32_t slot) {
  return slot_seek(slot, g_slots.entries[slot].record.position - 1);
}

}  // namespace

int32_t slot_unread(int32_t slot) {
  slot_entry* e = live_entry(slot);
  if (!e) return handle_not_live;
  if (e->record.position > e->ahead_start && !e->ahead.empty()) {
    e->record.position -= 1;  // still inside the read-ahead: no OS call needed
    return handle_ok;
  }
  return seek_back(slot);
}

int32_t slot_peek(int32_t slot, int64_t offset) {
  const slot_entry* e = readable_entry(slot);
  if (!e) return -1;
  const uint64_t at = static_cast<uint64_t>(e->record.position + offset - e->ahead_start);
  return at < e->ahead.size() ? e->ahead[at] : -1;
}

void slot_step_ahead(int32_t slot, int64_t count) {
  advance(g_slots.entries[slot], count, 1, false);
}
