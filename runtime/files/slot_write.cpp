// Writing to a slot: plain writes (all or nothing), PRINT # statements
// through the slot's buffer of whole statements with its reserved disk
// room, and the flush of those buffers. See slot_table.h.
#include <algorithm>
#include <cstdint>

#include "runtime/files/slot.h"
#include "runtime/files/slot_table.h"

namespace slot_internal {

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
  e.os_position = code == 0 ? start + piece.count : position_unknown;
  if (code != 0) e.record.position = start;
  return code;
}

// Writes the buffers of every slot on the file `identity` (every buffer when
// the file cannot be told): something is about to look at that file.
int32_t flush_file(uint64_t identity) {
  if (g_slots.pending_slots == 0) return handle_ok;
  int32_t first_error = handle_ok;
  for (slot_entry& e : g_slots.entries) {
    if (e.pending.empty() || (identity != 0 && e.identity != 0 && e.identity != identity)) continue;
    const int32_t code = flush_pending(e);
    if (first_error == handle_ok) first_error = code;
  }
  return first_error;
}

// Takes a PRINT # statement into the slot's buffer; false when it must be

// Gives back the room reserved past the file's end (the file is closing).
void unreserve(slot_entry& e) {
  if (e.reserved_end == 0) return;
  int64_t size = 0;
  if (plat_file_size(e.handle, size) == 0) plat_file_unreserve(e.handle, size, e.reserved_end);
  e.reserved_end = 0;
}

}  // namespace slot_internal

using namespace slot_internal;

namespace {

// Takes a PRINT # statement into the slot's buffer; false when it must be
// written at once (no room could be reserved, or it does not fit).
bool buffer_statement(slot_entry& e, const plat_file_piece* pieces, int32_t count, int64_t total,
                      int32_t& code) {
  code = handle_ok;
  // An injected write failure stands for the write of this statement.
  if (total > write_buffer_bytes || plat_file_write_fault_armed()) return false;
  if (!e.pending.empty() && static_cast<int64_t>(e.pending.size()) + total > write_buffer_bytes) {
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

// Writes the pieces at the position, all or nothing; a PRINT # statement
// (`may_buffer`) may wait in the slot's buffer instead.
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
  e.os_position = position_unknown;
  return code;
}

}  // namespace

int32_t slot_write_pieces(int32_t slot, const plat_file_piece* pieces, int32_t count) {
  return write_pieces(slot, pieces, count, false);
}

int32_t slot_print(int32_t slot, const plat_file_piece* pieces, int32_t count) {
  return write_pieces(slot, pieces, count, true);
}

int32_t slot_write(int32_t slot, int64_t offset, const void* buffer, int64_t count) {
  if (!slot_is_live(slot)) return handle_not_live;
  slot_entry& e = g_slots.entries[slot];
  if (!e.record.can_write) return handle_not_permitted;
  if (count < 0) return handle_bad_argument;
  if (offset != slot_here) {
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
      g_slots.entries[slot].os_position = position_unknown;
      return code;
    }
  }
  return handle_ok;
}
