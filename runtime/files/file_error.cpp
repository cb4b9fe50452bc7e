// The one translation of the handle layer's codes into BASIC errors.
#include "runtime/control/error.h"
#include "runtime/files/file_store.h"

int32_t file_error_of(int32_t code, file_action action) {
  const bool open = action == file_action::open;
  const bool seek = action == file_action::seek;
  const bool transfer = action == file_action::transfer;
  const int32_t fallback = open ? 53 : 75;  // "File not found", "Path/File access error"
  switch (code) {
    case handle_not_live:
      return transfer || seek ? 258 : fallback;
    case handle_not_permitted:
      return transfer || seek ? 54 : fallback;
    case handle_bad_argument:
      return transfer || seek ? 5 : fallback;
    case handle_path_not_found:
      return open ? 76 : fallback;
    case handle_denied:
      return seek ? fallback : 70;
    case handle_not_ready:
      return open ? 68 : fallback;
    case handle_bad_name:
      return open ? 64 : fallback;
    case handle_disk_full:
      return open || transfer ? 61 : fallback;
    default:
      return fallback;  // handle_not_found, handle_io_failure and the rest
  }
}

void file_raise_slot_error(int32_t code) {
  raise_error(file_error_of(code, file_action::transfer));
}
