// The file handle layer. Sections: slot table; open; read (with the
// read-ahead cache), write, seek, size; locks; release and close.
//
// The read-ahead cache of a slot holds bytes read from the OS past the
// logical position. A write to the same file through any slot, or an open
// that empties the file, drops it, and so does a seek outside it.
// The OS file pointer may then lag behind `position`; it is moved lazily
// before the next transfer that reaches the OS.
#include <algorithm>
#include <cstring>

#include "runtime/files/file_store.h"
#include "runtime/files/slot.h"

file_store g_files;

namespace {

constexpr int64_t chunk_bytes = 0xFFFFFFFFll;  // the largest single OS transfer

bool valid_index(int32_t slot) {
  return slot >= 0 && slot < static_cast<int32_t>(g_files.slots.size());
}

bool cache_usable(int32_t slot) {
  const slot_cache& cache = g_files.caches[slot];
  return !cache.bytes.empty();
}

void drop_cache(int32_t slot) { g_files.caches[slot].bytes.clear(); }

// Drops the read-ahead of every slot on the file `identity` (of every slot
// when the file cannot be told): its bytes may have changed.
void drop_caches_of_file(uint64_t identity) {
  for (slot_cache& cache : g_files.caches)
    if (identity == 0 || cache.file_identity == 0 || cache.file_identity == identity)
      cache.bytes.clear();
}

// Moves the OS file pointer to the slot's position when it is elsewhere.
int32_t sync_os_position(int32_t slot) {
  int64_t position = g_files.slots[slot].position;
  if (g_files.os_positions[slot] == position) return 0;
  if (plat_file_seek(g_files.handles[slot], position) != 0) {
    g_files.os_positions[slot] = -1;
    return -3;
  }
  g_files.os_positions[slot] = position;
  return 0;
}

// A read or write failure as this layer reports it.
int32_t transfer_failure(int32_t code) { return code == -7 ? -7 : -9; }

void give_back(int32_t slot) { g_files.free_slots.push_back(slot); }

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
  if (digits.empty() || digits.size() > 3) return -11;
  port = std::stoi(digits);
  if (port < 1 || port > 255) return -11;
  return 1;
}

}  // namespace

// ---- Slot table ----

int32_t slot_alloc() {
  int32_t slot;
  if (!g_files.free_slots.empty()) {
    slot = g_files.free_slots.back();
    g_files.free_slots.pop_back();
  } else {
    slot = static_cast<int32_t>(g_files.slots.size());
    g_files.slots.emplace_back();
    g_files.handles.push_back(plat_file_no_handle);
    g_files.caches.emplace_back();
    g_files.os_positions.push_back(-1);
  }
  file_slot& record = g_files.slots[slot];
  record = file_slot{};
  record.slot_id = g_files.next_slot_id++;
  g_files.handles[slot] = plat_file_no_handle;
  drop_cache(slot);
  g_files.caches[slot].file_identity = 0;
  g_files.os_positions[slot] = -1;
  return slot;
}

int32_t slot_is_live(int32_t slot) {
  if (!valid_index(slot)) return 0;
  const file_slot& record = g_files.slots[slot];
  return (record.is_open || record.is_screen) ? 1 : 0;
}

file_slot& slot_at(int32_t slot) { return g_files.slots[slot]; }

int32_t slot_count() { return static_cast<int32_t>(g_files.slots.size()); }

// ---- Open ----

int32_t slot_open(str_desc* name, int32_t access, int32_t lock, int32_t creation) {
  std::string& os_name = g_files.os_name;
  os_name.assign(reinterpret_cast<const char*>(name->chars), static_cast<size_t>(name->length));

  int32_t slot = slot_alloc();
  file_slot& record = g_files.slots[slot];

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
    return serial < 0 ? -11 : -8;
  }

  uint32_t desired = 0;
  if (access & 1) desired |= plat_file_access_read;
  if (access & 2) desired |= plat_file_access_write;
  uint32_t share = plat_file_share_read | plat_file_share_write;
  if (lock & 1) share &= ~plat_file_share_read;
  if (lock & 2) share &= ~plat_file_share_write;
  int32_t disposition =
      creation == slot_create_never ? plat_file_open_existing : plat_file_open_always;

  for (char& c : os_name)
    if (c == '/') c = '\\';
  // The name may hold a NUL byte of its own; the OS sees the text before it.
  const char* os_text = os_name.c_str();

  for (;;) {
    plat_file_handle handle = plat_file_no_handle;
    int32_t code = plat_file_open(os_text, desired, share, disposition, handle);
    if (code == 0) {
      if (creation == slot_create_truncate) {
        int64_t size = 0;
        if (plat_file_size(handle, size) == 0 && size != 0) {
          plat_file_close(handle);
          handle = plat_file_no_handle;
          code = plat_file_open(os_text, desired, share, plat_file_truncate_existing, handle);
          // Emptying the file changes bytes other slots may have read ahead.
          drop_caches_of_file(code == 0 ? plat_file_identity(handle) : 0);
        }
      }
      if (code == 0) {
        g_files.handles[slot] = handle;
        g_files.caches[slot].file_identity = plat_file_identity(handle);
        g_files.os_positions[slot] = 0;
        record.is_open = 1;
        return slot;
      }
    }
    if (creation == slot_create_fallback) {
      desired = plat_file_access_read;
      record.can_read = 1;
      record.can_write = 0;
      creation = 4;
      continue;
    }
    if (creation == 4) {
      desired = plat_file_access_write;
      record.can_read = 0;
      record.can_write = 1;
      creation = 5;
      continue;
    }
    give_back(slot);
    return code;
  }
}

// ---- Read, write, seek, size ----

int32_t slot_read(int32_t slot, int64_t offset, void* buffer, int64_t count) {
  g_files.last_read_count = 0;
  if (!slot_is_live(slot)) return -2;
  file_slot& record = g_files.slots[slot];
  if (!record.can_read) return -3;
  if (count < 0) return -4;
  if (offset != -1) {
    int32_t code = slot_seek(slot, offset);
    if (code != 0) return code;
  }

  auto* out = static_cast<uint8_t*>(buffer);
  int64_t remaining = count;
  slot_cache& cache = g_files.caches[slot];

  // Bytes already in the cache.
  if (cache_usable(slot)) {
    int64_t end = cache.start + static_cast<int64_t>(cache.bytes.size());
    if (record.position >= cache.start && record.position < end) {
      int64_t n = std::min(remaining, end - record.position);
      std::memcpy(out, cache.bytes.data() + (record.position - cache.start),
                  static_cast<size_t>(n));
      out += n;
      remaining -= n;
      record.position += n;
      g_files.last_read_count += n;
    }
  }

  while (remaining > 0) {
    int32_t code = sync_os_position(slot);
    if (code != 0) return code;
    bool small = remaining < slot_cache_bytes;
    uint32_t asked = 0;
    uint32_t got = 0;
    if (small) {
      // Refill the cache from here and serve the request from it.
      cache.bytes.resize(static_cast<size_t>(slot_cache_bytes));
      asked = static_cast<uint32_t>(slot_cache_bytes);
      code = plat_file_read(g_files.handles[slot], cache.bytes.data(), asked, got);
      cache.bytes.resize(code == 0 ? got : 0);
      cache.start = record.position;
      if (code != 0) {
        g_files.os_positions[slot] = -1;
        return transfer_failure(code);
      }
      g_files.os_positions[slot] = record.position + got;
      int64_t n = std::min<int64_t>(remaining, got);
      std::memcpy(out, cache.bytes.data(), static_cast<size_t>(n));
      asked = static_cast<uint32_t>(remaining);
      got = static_cast<uint32_t>(n);
    } else {
      drop_cache(slot);
      asked = static_cast<uint32_t>(std::min(remaining, chunk_bytes));
      code = plat_file_read(g_files.handles[slot], out, asked, got);
      if (code != 0) {
        g_files.os_positions[slot] = -1;
        return transfer_failure(code);
      }
      g_files.os_positions[slot] = record.position + got;
    }
    out += got;
    remaining -= got;
    record.position += got;
    g_files.last_read_count += got;
    if (got < asked) {
      std::memset(out, 0, static_cast<size_t>(remaining));
      record.past_end = 1;
      return -10;
    }
  }
  record.past_end = 0;
  return 0;
}

int32_t slot_read_byte(int32_t slot, uint8_t& byte) {
  if (valid_index(slot)) {
    file_slot& record = g_files.slots[slot];
    const slot_cache& cache = g_files.caches[slot];
    int64_t at = record.position - cache.start;
    if (record.is_open && record.can_read && at >= 0 &&
        at < static_cast<int64_t>(cache.bytes.size()) && cache_usable(slot)) {
      byte = cache.bytes[static_cast<size_t>(at)];
      record.position += 1;
      record.past_end = 0;
      g_files.last_read_count = 1;
      return 0;
    }
  }
  return slot_read(slot, -1, &byte, 1);
}

int64_t slot_last_read_count() { return g_files.last_read_count; }

int32_t slot_write(int32_t slot, int64_t offset, const void* buffer, int64_t count) {
  if (!slot_is_live(slot)) return -2;
  file_slot& record = g_files.slots[slot];
  if (!record.can_write) return -3;
  if (count < 0) return -4;
  if (offset != -1) {
    int32_t code = slot_seek(slot, offset);
    if (code != 0) return code;
  }
  if (count == 0) return 0;
  // The write may change bytes that slots on this file have read ahead.
  drop_caches_of_file(g_files.caches[slot].file_identity);
  int32_t code = sync_os_position(slot);
  if (code != 0) return code;

  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t remaining = count;
  while (remaining > 0) {
    uint32_t asked = static_cast<uint32_t>(std::min(remaining, chunk_bytes));
    uint32_t done = 0;
    code = plat_file_write(g_files.handles[slot], in, asked, done);
    if (code != 0) {
      g_files.os_positions[slot] = -1;
      return transfer_failure(code);
    }
    in += done;
    remaining -= done;
    record.position += done;
    g_files.os_positions[slot] = record.position;
    if (done < asked) return -1;
  }
  return 0;
}

int32_t slot_seek(int32_t slot, int64_t offset) {
  if (!slot_is_live(slot)) return -2;
  if (offset < 0) return -4;
  file_slot& record = g_files.slots[slot];
  if (record.is_screen) return -3;  // no handle to move
  if (cache_usable(slot)) {
    const slot_cache& cache = g_files.caches[slot];
    if (offset >= cache.start && offset <= cache.start + static_cast<int64_t>(cache.bytes.size())) {
      record.position = offset;
      return 0;
    }
  }
  drop_cache(slot);
  if (plat_file_seek(g_files.handles[slot], offset) != 0) {
    g_files.os_positions[slot] = -1;
    return -3;
  }
  g_files.os_positions[slot] = offset;
  record.position = offset;
  return 0;
}

int64_t slot_tell(int32_t slot) {
  if (!slot_is_live(slot)) return -2;
  return g_files.slots[slot].position;
}

int64_t slot_size(int32_t slot) {
  if (!slot_is_live(slot)) return -2;
  if (g_files.slots[slot].is_screen) return -4;
  int64_t size = 0;
  if (plat_file_size(g_files.handles[slot], size) != 0) return -3;
  return size;
}

int32_t slot_at_end(int32_t slot) {
  if (!slot_is_live(slot)) return -2;
  return g_files.slots[slot].position >= slot_size(slot) ? 1 : 0;
}

int32_t slot_past_end(int32_t slot) {
  if (!slot_is_live(slot)) return -2;
  return g_files.slots[slot].past_end ? 1 : 0;
}

// ---- Locks ----

namespace {

int32_t lock_or_unlock(int32_t slot, int64_t first, int64_t last, bool lock) {
  if (!slot_is_live(slot)) return -2;
  if (first == -1) first = 0;
  if (first < 0 || last < -1) return -4;
  uint64_t length = last == -1 ? ~uint64_t{0} : static_cast<uint64_t>(last - first + 1);
  if (last != -1 && last < first) return -4;
  if (g_files.slots[slot].is_screen) return -9;  // nothing to lock
  plat_file_handle handle = g_files.handles[slot];
  int32_t code = lock ? plat_file_lock(handle, static_cast<uint64_t>(first), length)
                      : plat_file_unlock(handle, static_cast<uint64_t>(first), length);
  if (code == 0) return 0;
  return code == -7 ? -7 : -9;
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
  if (!slot_is_live(slot)) return -2;
  file_slot& record = g_files.slots[slot];
  record.is_open = 0;
  record.is_screen = 0;  // a released screen slot must not stay live
  if (record.file_number != 0) file_number_unbind(record.file_number);
  g_files.free_slots.push_back(slot);
  return 0;
}

int32_t slot_close(int32_t slot) {
  bool screen = slot_is_live(slot) && g_files.slots[slot].is_screen;
  int32_t code = slot_release(slot);
  if (code != 0) return code;
  file_slot& record = g_files.slots[slot];
  // The screen opened as RANDOM holds a record too.
  delete[] record.record_buffer;
  record.record_buffer = nullptr;
  delete[] record.field_strings;
  record.field_strings = nullptr;
  if (screen) return 0;  // no handle
  drop_cache(slot);
  plat_file_close(g_files.handles[slot]);
  g_files.handles[slot] = plat_file_no_handle;
  g_files.os_positions[slot] = -1;
  return 0;
}

void slots_reset() {
  for (int32_t slot = 0; slot < slot_count(); ++slot) {
    file_slot& record = g_files.slots[slot];
    if (record.is_open) plat_file_close(g_files.handles[slot]);
    delete[] record.record_buffer;
    delete[] record.field_strings;
  }
  g_files = file_store{};
}
