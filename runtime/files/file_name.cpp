#include "runtime/files/file_name.h"

#include <string_view>

#include "platform/plat_file_path.h"
#include "runtime/screen/cp437.h"

bool file_name_for_system(std::string& name) {
  if (!plat_path_names_utf8() || cp437_is_utf8(name)) return false;
  // Part by part: a folder typed on the screen and a name from a list saved
  // as UTF-8 meet in one name, and each keeps its own characters.
  std::string converted;
  converted.reserve(name.size() + name.size() / 2);
  const std::string_view text(name);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (cp437_is_utf8(part)) {
      converted += part;
    } else {
      converted += cp437_text_to_utf8(part);
    }
    if (end < text.size()) converted += text[end];
    start = end + 1;
  }
  name = std::move(converted);
  return true;
}
