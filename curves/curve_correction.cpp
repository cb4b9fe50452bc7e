/*
 * Reads correction files of X,dB rows and turns them into a summed dB at any X of the curves.
 * curve_load_correction reads a file and hands its text to curve_parse_correction, which fills in
 * the name, the units and the strictly rising rows. curve_correction_unit then rescales X to the
 * curves' unit. Before use, curve_correction_uncovered finds a file that misses the curves' range
 * and curve_correction_refusal words why. curve_correction_at interpolates and adds the files, and
 * curve_corrected_unit names the Y unit that results.
 */
#include "curves/curve_correction.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/decimal_scan.h"
#include "curves/curve_text_lines.h"
#include "curves/curve_unit.h"
#include "platform/plat_fs.h"

namespace {

std::string_view trim_blanks(std::string_view s) { return curve_trim_blanks(s); }

// The unit a header field states: inside its parentheses or brackets when
// it has a word before them ("Frequency (MHz)"), else the whole field
// ("dB(1/m)" is a unit of its own).
std::string header_unit(std::string_view field) {
  field = trim_blanks(field);
  // Parentheses are tried before brackets, and the span runs from the first opener to the last
  // closer: "Level (dB (x))" gives "dB (x)".
  for (auto [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
    const size_t a = field.find(open);
    const size_t b = field.rfind(close);
    if (a != std::string_view::npos && b != std::string_view::npos && a < b &&
        field.substr(0, 2) != "dB")
      return std::string(trim_blanks(field.substr(a + 1, b - a - 1)));
  }
  return std::string(field);
}

std::string short_text(double v) {
  char buf[decimal_chars];
  return std::string(buf, decimal_format(v, buf));
}

// The file's value at x, which it covers: linear in log10(X) between rows.
double value_at(const curve_points& c, double x) {
  const auto at = std::lower_bound(c.x.begin(), c.x.end(), x);
  const size_t i = static_cast<size_t>(at - c.x.begin());
  // An exact row returns its dB; this also covers x at the first row, where i is 0 and c.x[i - 1]
  // would not exist.
  if (i < c.x.size() && c.x[i] == x) return c.y[i];
  // Example: rows 10 -> 0 dB and 100 -> 10 dB; at x = 31.62, log10 is about 1.5, so t is 0.5 and
  // the result is 5 dB.
  const double t =
      (std::log10(x) - std::log10(c.x[i - 1])) / (std::log10(c.x[i]) - std::log10(c.x[i - 1]));
  return c.y[i - 1] + (c.y[i] - c.y[i - 1]) * t;
}

}  // namespace

bool curve_parse_correction(std::string_view text, curve_correction& c, std::string& error) {
  c.name.clear();
  c.x_unit.clear();
  c.y_unit.clear();
  c.curve = curve_points{};
  bool first_row = true;
  const bool read = curve_text_lines(text, [&](long line_number, std::string_view line) {
    if (line.empty()) return true;
    // A comment may sit anywhere; if several give "name:", the last one wins.
    if (line[0] == '#') {
      const std::string_view comment = trim_blanks(line.substr(1));
      if (comment.substr(0, 5) == "name:") c.name = std::string(trim_blanks(comment.substr(5)));
      return true;
    }
    const std::string where = "line " + std::to_string(line_number) + ": ";
    // std::exchange clears first_row on the first line that is not a comment, so only that line
    // may be a header, and only when it holds no digit.
    if (std::exchange(first_row, false) &&
        line.find_first_of("0123456789") == std::string_view::npos) {
      const size_t comma = line.find(',');
      c.x_unit = header_unit(line.substr(0, comma));
      // Without a comma the Y unit stays empty, and an empty unit passes the dB check below.
      if (comma != std::string_view::npos) c.y_unit = header_unit(line.substr(comma + 1));
      // dB, or dB per something (dB/m, dB(1/m)); not a level such as dBuV.
      const std::string_view u = c.y_unit;
      // "dB", "dB/m", "dB(1/m)" and "dB1/m" pass; "dBuV" fails because none of these prefixes
      // match it.
      if (!u.empty() && u != "dB" && u.substr(0, 3) != "dB/" && u.substr(0, 3) != "dB(" &&
          u.substr(0, 4) != "dB1/") {
        error = where + "a correction is in dB (dB, dB/m, ...), not " + c.y_unit;
        return false;
      }
      return true;
    }
    const size_t comma = line.find(',');
    double x = 0, db = 0;
    // There must be exactly one comma, with '.' as the point and no unit shift; decimal_scan takes
    // infinities as ok, so isfinite refuses them.
    if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos ||
        decimal_scan(trim_blanks(line.substr(0, comma)), false, 0, x) != decimal_scan_result::ok ||
        decimal_scan(trim_blanks(line.substr(comma + 1)), false, 0, db) !=
            decimal_scan_result::ok ||
        !std::isfinite(x) || !std::isfinite(db)) {
      error = where + "expected X,dB";
      return false;
    }
    // log10 in value_at needs X above zero.
    if (!(x > 0)) {
      error = where + "X must be above zero";
      return false;
    }
    // Strictly rising X keeps lower_bound in value_at meaningful and every log interval nonzero,
    // so a repeated X is refused.
    if (!c.curve.x.empty() && !(x > c.curve.x.back())) {
      error = where + "X must rise from row to row";
      return false;
    }
    c.curve.x.push_back(x);
    c.curve.y.push_back(db);
    return true;
  });
  if (!read) return false;
  if (c.curve.x.empty()) {
    error = "no X,dB rows";
    return false;
  }
  int decades = 0;
  if (curve_x_unit(c.x_unit, decades)) c.x_decades = decades;
  return true;
}

bool curve_load_correction(const std::string& path, int sign, curve_correction& c,
                           std::string& error) {
  c.path = path;
  c.sign = sign;
  std::string text;
  // The file is read whole, capped at 64 << 20 bytes.
  switch (plat_fs_read(path, uint64_t(64) << 20, text)) {
    case plat_fs_ok:
      break;
    case plat_fs_missing:
      error = path + ": no such file";
      return false;
    case plat_fs_not_regular:
      error = path + ": not a regular file";
      return false;
    case plat_fs_too_large:
      error = path + ": larger than 64 MiB";
      return false;
    default:
      error = path + ": " + plat_fs_error_text(plat_fs_last_error());
      return false;
  }
  std::string why;
  if (!curve_parse_correction(text, c, why)) {
    // The parse's message starts with "line N: ", so the error reads "path line N: ...".
    error = path + " " + why;
    return false;
  }
  return true;
}

void curve_correction_unit(curve_correction& c, std::string_view curves_x_unit) {
  int decades = 0;
  // Nothing changes when the file names no unit or either unit is unknown. After both calls,
  // decades holds the curves' power of ten.
  if (c.x_unit.empty() || !curve_x_unit(c.x_unit, decades) || !curve_x_unit(curves_x_unit, decades))
    return;
  const int shift = c.x_decades - decades;
  if (shift == 0) return;
  // If the file's unit is 6 decades above the curves', shift is 6 and each X is multiplied by 1e6.
  // This rounding is one reason covers allows a tolerance.
  for (double& x : c.curve.x) x *= std::pow(10.0, shift);
  c.x_decades = decades;
  c.x_unit = std::string(curves_x_unit);
}

namespace {

// Whether the file covers X from `low` to `high`: its ends as written, or
// within decimal_end_tolerance of them. False for a NaN.
bool covers(const curve_correction& c, double low, double high) {
  // The tolerance is relative to the end: with first = 30, a low of 29.99999999 is 1e-8 short,
  // within 3e-8, and so counts as covered.
  const double first = c.curve.x.front(), last = c.curve.x.back();
  return first - low <= decimal_end_tolerance * std::fabs(first) &&
         high - last <= decimal_end_tolerance * std::fabs(last);
}

}  // namespace

bool curve_correction_at(const std::vector<curve_correction>& cs, double x, double& db) {
  db = 0;
  for (const curve_correction& c : cs) {
    // A single X is checked as the range x..x. One file that misses x makes the answer false, with
    // db left partly summed.
    if (!covers(c, x, x)) return false;
    // Just outside an end (within the tolerance), the end's dB holds.
    db += c.sign * value_at(c.curve, std::clamp(x, c.curve.x.front(), c.curve.x.back()));
  }
  return true;
}

size_t curve_correction_uncovered(const std::vector<curve_correction>& cs, double low,
                                  double high) {
  // Returns the index of the first file that fails to cover the range, or cs.size() when every
  // file covers it.
  for (size_t i = 0; i < cs.size(); ++i)
    if (!covers(cs[i], low, high)) return i;
  return cs.size();
}

std::string curve_correction_refusal(const curve_correction& c, double low, double high) {
  return (c.sign > 0 ? "the factor file " : "the gain file ") + c.path + " runs from " +
         short_text(c.curve.x.front()) + " to " + short_text(c.curve.x.back()) +
         ", which does not cover X " + short_text(low) + " to " + short_text(high) +
         " of the curves";
}

std::string curve_corrected_unit(std::string_view reading_unit,
                                 const std::vector<curve_correction>& cs, bool to_dbuv) {
  std::string unit(reading_unit);
  // A positive-sign (factor) file in dB per metre adds "/m" to a unit that has no slash yet.
  // "dBµV" with one dB/m factor becomes "dBµV/m", and a second such file adds nothing more.
  if (to_dbuv) unit = "dBµV";
  for (const curve_correction& c : cs) {
    const bool per_metre = c.y_unit == "dB/m" || c.y_unit == "dB(1/m)" || c.y_unit == "dB1/m";
    if (c.sign > 0 && per_metre && !unit.empty() && unit.find('/') == std::string::npos)
      unit += "/m";
  }
  return unit;
}
