// Opening a slot: the screen device, serial device names (not available on
// this system), names with a NUL byte, the creation codes with their
// fallbacks, and outputs written through a part file.
#include <algorithm>
#include <string>

#include "platform/plat_whole_file.h"
#include "runtime/files/file_name.h"
#include "runtime/files/slot.h"
#include "runtime/files/slot_table.h"
#include "runtime/strings/str_store.h"

using namespace slot_internal;

namespace {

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

// True when a live slot other than `slot` has the file `handle` is on open
// (`identity` is the file's), for reading only when `reading` is set.
bool open_elsewhere(int32_t slot, plat_file_handle handle, uint64_t identity, bool reading) {
  for (int32_t other = 0; other < static_cast<int32_t>(g_slots.entries.size()); ++other) {
    const slot_entry& e = g_slots.entries[other];
    // Identities differ only for different files (0: not known).
    const bool may_be_same = e.identity == identity || e.identity == 0 || identity == 0;
    if (other == slot || !e.record.is_open || (reading && !e.record.can_read) || !may_be_same)
      continue;
    // An output's own file is its target; its handle is on the part file.
    const plat_file_handle file = e.target != plat_file_no_handle ? e.target : e.handle;
    if (plat_file_same(file, handle)) return true;
  }
  return false;
}

// An output's lines go to a part file that takes the output's name at the
// close, so that however the process ends (even killed, or the power lost)
// the name never holds a line cut in two: it holds the emptied file until
// the close and the whole of what was written after it. The part file is
// made before the output is emptied: where none can be made the open
// fails, and the output stays as it was.
void write_to_part(slot_entry& e, plat_file_handle part) {
  e.target = e.handle;
  e.handle = part;
}

// The screen device: "SCRN:" in any letter case, anything after it.
bool screen_name(const std::string& name) {
  return name.size() >= 5 && same_letter(name[0], 'S') && same_letter(name[1], 'C') &&
         same_letter(name[2], 'R') && same_letter(name[3], 'N') && name[4] == ':';
}

// The system's desired access and sharing for the access and lock bits.
void system_access(int32_t access, int32_t lock, uint32_t& desired, uint32_t& share) {
  desired = 0;
  if (access & 1) desired |= plat_file_access_read;
  if (access & 2) desired |= plat_file_access_write;
  share = plat_file_share_read | plat_file_share_write;
  if (lock & 1) share &= ~plat_file_share_read;
  if (lock & 2) share &= ~plat_file_share_write;
}

// Empties a file just opened to be emptied (OUTPUT), through the handle:
// the file the sharing rules allowed, without opening its name a second
// time. A new empty file takes the name, so that the old one's disk room
// is given back beside the run; the file is cut in place while another
// slot has it open, so that slot sees it emptied.
int32_t empty_opened(int32_t slot, plat_file_handle& handle, uint64_t& identity, uint32_t desired,
                     uint32_t share) {
  int64_t size = 0;
  if (plat_file_size(handle, size) != 0 || size == 0) return handle_ok;
  const uint64_t old_identity = identity;
  int32_t code = handle_ok;
  if (open_elsewhere(slot, handle, identity, false)) {
    code = plat_file_truncate(handle, 0);
  } else {
    code = plat_file_empty(handle, desired, share);
    identity = plat_file_identity(handle);
  }
  // Emptying the file changes bytes other slots may have read ahead.
  drop_ahead_of_file(code == 0 ? old_identity : 0);
  return code;
}

// The next try of creation 3 after a failed open: read-only, then
// write-only. False when there is none.
bool next_fallback(int32_t& creation, uint32_t& desired, file_slot& record) {
  if (creation == create_fallback) {
    desired = plat_file_access_read;
    record.can_read = 1;
    record.can_write = 0;
    creation = create_fallback_read;
    return true;
  }
  if (creation == create_fallback_read) {
    desired = plat_file_access_write;
    record.can_read = 0;
    record.can_write = 1;
    creation = create_fallback_write;
    return true;
  }
  return false;
}

}  // namespace

// Puts an output's part file in its place, which closes both its handles;
// returns the code of a failed rename (the part file then stays).
int32_t slot_internal::put_part_in_place(slot_entry& e) {
  if (e.target == plat_file_no_handle) return handle_ok;
  const int32_t code = plat_whole_replace(e.handle, e.target);
  e.target = plat_file_no_handle;
  e.handle = plat_file_no_handle;
  return code;
}

// ---- Open ----

int32_t slot_open(str_desc* name, int32_t access, int32_t lock, int32_t creation) {
  flush_file(0);  // an open may empty or share a file with buffered statements
  std::string& os_name = g_slots.os_name;
  os_name.assign(reinterpret_cast<const char*>(name->chars), static_cast<size_t>(name->length));
  file_name_for_system(os_name);

  int32_t slot = slot_alloc();
  file_slot& record = g_slots.entries[slot].record;

  if (screen_name(os_name)) {
    record.is_screen = 1;
    return slot;
  }

  record.can_read = static_cast<uint8_t>(access & 1);
  record.can_write = static_cast<uint8_t>((access >> 1) & 1);
  record.lock_read = static_cast<uint8_t>(lock & 1);
  record.lock_write = static_cast<uint8_t>((lock >> 1) & 1);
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
  uint32_t share = 0;
  system_access(access, lock, desired, share);
  int32_t disposition = creation == create_never ? plat_file_open_existing : plat_file_open_always;

  std::replace(os_name.begin(), os_name.end(), '/', '\\');
  const char* os_text = os_name.c_str();

  for (;;) {
    plat_file_handle handle = plat_file_no_handle;
    int32_t code = plat_file_open(os_text, desired, share, disposition, handle);
    uint64_t identity = code == 0 ? plat_file_identity(handle) : 0;
    const bool output = creation == create_truncate && access == 2;  // OUTPUT
    plat_file_handle part = plat_file_no_handle;
    if (code == 0 && creation == create_truncate) {
      if (open_elsewhere(slot, handle, identity, true)) {
        // Emptying a file this run is reading would lose what is still to be read.
        plat_file_close(handle);
        give_back(slot);
        return handle_denied;
      }
      if (output) code = plat_whole_open_part(handle, part);
      if (code == 0) code = empty_opened(slot, handle, identity, desired, share);
      if (code != 0) {
        plat_whole_discard_part(part);
        plat_file_close(handle);
        handle = plat_file_no_handle;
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
      if (output) write_to_part(e, part);
      return slot;
    }
    if (!next_fallback(creation, desired, record)) {
      give_back(slot);
      return code;
    }
  }
}
