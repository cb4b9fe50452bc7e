// Corrections: a stage between the curves and the worst case that adds an
// antenna or transducer factor (--factor FILE) or a cable loss, and takes a
// preamplifier's gain off (--gain FILE), in dB at every X, linear in log X
// between the file's rows; and --to-dbuv, +107 dB from dBm to dBµV (50 Ω).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_grid.h"

struct curve_correction {
  std::string path;    // as named on the command line
  int sign = 1;        // +1 a factor (added), -1 a gain (subtracted)
  std::string name;    // from a "# name:" line; "" without
  std::string x_unit;  // from the header ("MHz"); "" when it states none
  int x_decades = 0;   // x_unit's power of ten against Hz, where it is a frequency unit
  std::string y_unit;  // "dB", "dB/m", "dB(1/m)", ...; "" when the header states none
  curve_points curve;  // X rising (in the curves' unit after curve_correction_unit), dB
};

// The dB that --to-dbuv adds: a level in dBm across 50 Ω is 107 dB higher
// in dBµV (10 log10(50 Ω · 1 mW / 1 µV²) = 106.99, rounded as labs do).
constexpr double curve_dbm_to_dbuv = 107;

// Reads a correction file's text: "X,dB" rows (blank lines and lines
// starting with '#' skipped, "# name: TEXT" names it, a UTF-8 byte order
// mark skipped), X above zero and rising from row to row, with an optional
// first row without digits giving the units ("MHz,dB/m"). False with
// `error` naming the line.
bool curve_parse_correction(std::string_view text, curve_correction& c, std::string& error);

// Reads the file at `path` (a regular file of at most 64 MiB) as above;
// `error` starts with the file's name.
bool curve_load_correction(const std::string& path, int sign, curve_correction& c,
                           std::string& error);

// Puts the file's X in the curves' unit: when both state a frequency unit
// (Hz, kHz, MHz, GHz), its X are scaled; otherwise they are taken as they
// are.
void curve_correction_unit(curve_correction& c, std::string_view curves_x_unit);

// True when every file covers `x` (between its first and last X as
// written, or within decimal_end_tolerance of them, where the end's dB
// holds); then `db` is the sum of the factors less the gains there.
bool curve_correction_at(const std::vector<curve_correction>& cs, double x, double& db);

// The first file that does not cover X from `low` to `high` (as above),
// or cs.size().
size_t curve_correction_uncovered(const std::vector<curve_correction>& cs, double low, double high);

// "c.csv runs from 30 to 1000, which does not cover X 25 to 1500 of the
// curves": the refusal for a file that does not cover the curves.
std::string curve_correction_refusal(const curve_correction& c, double low, double high);

// The unit of corrected levels from the readings' unit: dBm becomes dBµV
// with `to_dbuv`; a dBµV (or dBµA) reading with a factor in dB/m becomes
// dBµV/m (dBµA/m); gains and factors in dB leave it as it is. "" when the
// readings' unit is unknown and nothing says otherwise.
std::string curve_corrected_unit(std::string_view reading_unit,
                                 const std::vector<curve_correction>& cs, bool to_dbuv);
