// Text on Windows ends its lines with CR LF, as Notepad and the merge's
// own outputs do.
#include "platform/plat_text.h"

#include <fcntl.h>
#include <io.h>

const std::string_view plat_line_end = "\r\n";

// Standard output is binary (platform/plat_process_win32.cpp) unless it was
// put on the log, which is text: the C library writes its CRs there. Asked
// once, before the first line is written.
std::string_view plat_stdout_line_end() {
  static const bool text = [] {
    const int mode = _setmode(1, _O_BINARY);
    if (mode != -1) _setmode(1, mode);
    return mode == _O_TEXT;
  }();
  return text ? "\n" : plat_line_end;
}
