// A set of curve files opened together, the one way the envelope and the
// report open their curves: each file's layout and the trace read, X put in
// the first curve's unit (the unit shift, done as each number is read), and
// one Y unit for the set, or the one line that refuses it.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_reader.h"

struct curve_set {
  std::vector<std::unique_ptr<curve_reader>> readers;  // in the order named
  std::string x_unit;    // the first curve's X unit, in which every X is read; "" when not stated
  std::string y_unit;    // the first Y unit stated; "" when no curve states one
  std::string y_source;  // where y_unit is stated: "a.csv line 3" or "a.csv (--y-unit)"
  int failed = -1;       // after a refusal: the curve whose reader refused; -1 for a unit refusal
};

// Opens the files `paths` (one or more) at trace `trace` with the user's
// word `read`. X of each curve is converted to the first curve's unit where
// both state theirs; stated Y units must agree. False with `refusal` the one
// line that says why ("b.csv line 2: Y is in dBm, but a.csv line 2 has
// dBµV", or a reader's "b.csv line 4: ..."). `notes`, where given, gets what
// was found in each file and each conversion, for --verbose.
bool curve_open(const std::vector<std::string>& paths, int trace, const curve_read_options& read,
                curve_set& set, std::string& refusal, std::vector<std::string>* notes = nullptr);

// The pipeline's unit check: true when two stated level units are the same
// unit or either is not stated (""), whatever way each is written (dBuV,
// dBµV, dBuVPerMeter and dBµV/m; any letter case). A word that is no level
// unit ("Level") states none.
bool curve_y_units_agree(std::string_view a, std::string_view b);

// The refusal of two stated Y units that differ, in the one form every
// command gives: "<where_a>: Y is in <a>, but <where_b> has <b>".
std::string curve_y_unit_refusal(const std::string& where_a, std::string_view a,
                                 const std::string& where_b, std::string_view b);
