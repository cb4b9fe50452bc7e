// Lines for the user on standard error beside the screen: what a dialog
// does not say (which file, which row) and warnings. They go wherever the
// boxes' own copy goes, and nowhere when that is turned off.
//
// The outcome the program reports beside its screen is kept here too, so
// that a front end reads the run's result from this record, never from
// the text the program printed.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/printable.h"

struct diagnostic_state {
  std::atomic<uint32_t> warnings{0};         // warnings of this run, written or not
  std::atomic<bool> work_incomplete{false};  // the program stopped short of its work without a box
  std::atomic<uint64_t> progress{0};         // fields and lines read from files (program thread)
};
extern diagnostic_state g_diagnostics;

// The program got on with its work: it read a field or a line of a file.
// Boxes alike with this between them are no loop; without it, writing
// cannot tell one (a list that cannot be opened gives group after group of
// empty rows, each written). Program thread
// only, so a plain load and store do: it costs no locked instruction.
inline void diagnostic_progress() {
  g_diagnostics.progress.store(g_diagnostics.progress.load(std::memory_order_relaxed) + 1,
                               std::memory_order_relaxed);
}

// Returns the record to its start-up state (tests).
void diagnostic_reset();

// Writes "wcmerge: " and the text as one line (as diagnostic_printable
// shows it).
void diagnostic_line(const std::string& text);
// Writes "wcmerge: warning: " and the text as one line, and counts it.
void diagnostic_warning(const std::string& text);
