/*
 * Holds the run's outcome record and writes "wcmerge: " lines to standard error, flushed one by
 * one; a warning is counted even when logging is off and nothing is written.
 */
#include "runtime/control/diagnostic.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "runtime/control/message_box.h"

diagnostic_state g_diagnostics;

void diagnostic_reset() {
  g_diagnostics.warnings.store(0);
  g_diagnostics.work_incomplete.store(false);
  g_diagnostics.progress.store(0);
}

void diagnostic_line(const std::string& text) {
  if (!message_box_log_enabled()) return;
  const std::string line = "wcmerge: " + diagnostic_printable(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void diagnostic_warning(const std::string& text) {
  g_diagnostics.warnings.fetch_add(1);
  diagnostic_line("warning: " + text);
}
