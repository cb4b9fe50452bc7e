#include "runtime/control/diagnostic.h"

#include <cstdio>

#include "runtime/control/message_box.h"

void diagnostic_line(const std::string& text) {
  if (!message_box_log_enabled()) return;
  const std::string line = "wcmerge: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
