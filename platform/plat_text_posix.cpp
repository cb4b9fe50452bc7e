// Text on Linux ends its lines with LF: what the tool writes goes out as is.
#include "platform/plat_text.h"

const std::string_view plat_line_end = "\n";

std::string_view plat_stdout_line_end() { return plat_line_end; }
