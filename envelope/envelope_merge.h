// The envelope of curves: for every X, the largest Y of the curves that
// take part there (ties keep the earlier curve, as the merge's
// merge_replaces).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "curves/curve_reader.h"

enum class envelope_grid_mode {
  same,   // every curve has the same X values; streamed, texts copied
  first,  // the first curve's X values
  all,    // the X values of all curves (--grid union)
};

struct envelope_options {
  std::vector<std::string> curves;  // files, in command-line order
  std::string output;               // "" or "-": standard output
  int trace = 1;                    // --trace
  curve_read_options read;          // --skip, --columns, --sep, --decimal-comma, units
  envelope_grid_mode grid = envelope_grid_mode::same;
  bool winner = false;     // a third column: the curve that gave Y, from 1
  bool verbose = false;    // layouts and units on standard error
  bool plain_runs = true;  // tests: false reads every row of a same grid in lockstep
  // --factor FILE (+1, added) and --gain FILE (-1, subtracted), in command-line order.
  std::vector<std::pair<std::string, int>> corrections;
  bool to_dbuv = false;  // --to-dbuv: readings in dBm, written in dBµV (+107 dB)
};

// Reads the curves and writes the envelope. With corrections every curve's
// Y is corrected at its X before the largest is taken, and Y is written as
// the shortest text that reads back (without, Y texts are copied as
// written); a correction file that does not cover the curves' X is refused. Notes (--verbose, the
// spans of resampled curves) go to standard error as the run goes. Returns true when the output is
// in place; otherwise false with `error` the one line that says why (file and line where there is
// one), and no output written.
bool envelope_merge(const envelope_options& options, std::string& error);
