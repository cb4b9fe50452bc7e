// The slot table: allocation and release of slots, seek, size, byte-range
// locks and close. Sections: slot table; seek and size; locks; release and
// close. See slot_table.h for the read-ahead and the PRINT # buffer.
#include <string>

#include "runtime/files/file_store.h"
#include "runtime/files/slot.h"
#include "runtime/files/slot_table.h"

namespace slot_internal {

slot_table g_slots;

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
    e.os_position = position_unknown;
    return handle_not_permitted;
  }
  e.os_position = position;
  return handle_ok;
}

}  // namespace slot_internal

using namespace slot_internal;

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
  e.os_position = position_unknown;
  return slot;
}

int32_t slot_is_live(int32_t slot) {
  if (!valid_index(slot)) return 0;
  const file_slot& record = g_slots.entries[slot].record;
  return (record.is_open || record.is_screen) ? 1 : 0;
}

file_slot& slot_at(int32_t slot) { return g_slots.entries[slot].record; }

int32_t slot_count() { return static_cast<int32_t>(g_slots.entries.size()); }

// ---- Seek and size ----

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
    e.os_position = position_unknown;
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
  e.os_position = position_unknown;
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
