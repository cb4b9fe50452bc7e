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

struct diagnostic_state {
  std::atomic<uint32_t> warnings{0};          // warnings of this run, written or not
  std::atomic<bool> work_incomplete{false};   // the program stopped short of its work without a box
};
extern diagnostic_state g_diagnostics;

// Returns the record to its start-up state (tests).
void diagnostic_reset();

// Writes "wcmerge: " and the text as one line.
void diagnostic_line(const std::string& text);
// Writes "wcmerge: warning: " and the text as one line, and counts it.
void diagnostic_warning(const std::string& text);
