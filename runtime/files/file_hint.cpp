#include "runtime/files/file_hint.h"

#include <cerrno>
#include <string>

#include "platform/plat_file.h"
#include "platform/plat_file_path.h"
#include "runtime/control/error.h"
#include "runtime/files/file_name.h"
#include "runtime/files/file_store.h"
#include "runtime/files/slot.h"
#include "runtime/strings/str_store.h"

namespace {

// "NAME -> /linux/path" ("NAME" alone where the path is the name itself, as
// a Windows drive's is), or what keeps the name from mapping to a path.
std::string mapped(const std::string& name) {
  plat_path found;
  const int32_t code = plat_path_resolve(name.c_str(), found);
  const int system_error = errno;
  if (code == 0) return found.path == name ? name : name + " -> " + found.path;
  const bool drive = name.size() >= 2 && name[1] == ':';
  if (code == handle_not_ready && drive) {
    const char letter =
        static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    return name + ": drive " + letter + ": is not mapped; set WCMERGE_DRIVE_" + letter +
           " to a folder";
  }
  if (code == handle_path_not_found) return name + ": a folder on its way does not exist";
  // Anything else (links that lead to each other, a folder that cannot be
  // searched): the system's own words.
  return name + ": " + plat_file_error_text(system_error);
}

std::string describe_number(int32_t number, bool reading) {
  if (file_number_check(number) != number_in_use) return {};
  const int32_t slot = file_number_slot(number);
  if (slot < 0 || slot_at(slot).is_screen) return {};
  const std::string& name = slot_name(slot);
  std::string text = mapped(name);
  if (!reading) return text;
  const int64_t position = slot_tell(slot);
  plat_path found;
  int64_t line_ends = 0;
  if (position >= 0 && plat_path_resolve(name.c_str(), found) == 0 &&
      plat_count_line_ends(found.path, position, line_ends))
    text += ", row " + std::to_string(line_ends + 1) + ", byte " + std::to_string(position);
  return text;
}

}  // namespace

file_hint_scope::file_hint_scope(const str_desc* name)
    : name_(name), armed_(g_error.error_pending == 0) {}

file_hint_scope::file_hint_scope(int32_t number, bool reading)
    : number_(number), reading_(reading), armed_(g_error.error_pending == 0) {}

file_hint_scope::~file_hint_scope() {
  if (!armed_ || g_error.error_pending == 0) return;
  if (name_) {
    std::string name(reinterpret_cast<const char*>(name_->chars),
                     static_cast<size_t>(name_->length > 0 ? name_->length : 0));
    file_name_for_system(name);
    if (name.find('\0') != std::string::npos) return;
    // Refused because another program has the file open (on Windows, one
    // that shares nothing, as a spreadsheet holds the file it shows).
    const bool in_use = g_error.error_pending == static_cast<uint32_t>(file_error_of(
                                                     handle_denied, file_action::open)) &&
                        plat_file_error_in_use(plat_file_last_error());
    error_hint_set(mapped(name) +
                   (in_use ? ": in use by another program; close it there and run again" : ""));
    return;
  }
  const std::string text = describe_number(number_, reading_);
  if (!text.empty()) error_hint_set(text);
}
