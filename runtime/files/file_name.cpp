#include "runtime/files/file_name.h"

#include "platform/plat_file_path.h"
#include "runtime/screen/cp437.h"

bool file_name_for_system(std::string& name) {
  if (!plat_path_names_utf8() || cp437_is_utf8(name)) return false;
  name = cp437_text_to_utf8(name);
  return true;
}
