/*
 * Parses a limit file of X,level rows into report_limit and evaluates it. report_parse_limit reads
 * comment lines for name, source and detector, an optional first header line for units, and
 * numeric rows with X never falling. report_limit_covers checks that the rows span a range within
 * tolerance. report_limit_at interpolates the level linearly in log X. Rows sharing an X form a
 * step, where the lower level applies.
 */
#include "report/report_limit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "report/report_curve.h"

namespace {

std::string_view trim_blanks(std::string_view s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A whole field as a finite decimal number; false for anything else.
bool parse_number(std::string_view field, long double& value) {
  field = trim_blanks(field);
  // One leading '+' is removed by hand before from_chars reads the field.
  if (!field.empty() && field[0] == '+') field.remove_prefix(1);
  if (field.empty()) return false;
  for (char c : field)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;  // no "inf", "nan" or hexadecimal forms
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be consumed: "1.2.3" parses as 1.2 and then fails. An out-of-range value
  // fails through the error code.
  return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

// The unit a header field states: inside its parentheses or brackets, else
// the whole field.
std::string header_unit(std::string_view field) {
  field = trim_blanks(field);
  // Parentheses are tried before brackets, using the last opening and last closing mark.
  // "Frequency (MHz)" gives MHz, "Level [dBuV]" gives dBuV, and "MHz" is kept whole.
  for (auto [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
    const size_t a = field.rfind(open);
    const size_t b = field.rfind(close);
    if (a != std::string_view::npos && b != std::string_view::npos && a < b)
      return std::string(trim_blanks(field.substr(a + 1, b - a - 1)));
  }
  return std::string(field);
}

bool has_digit(std::string_view line) {
  return line.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace

bool report_parse_limit(std::string_view text, report_limit& limit, std::string& error) {
  limit = report_limit{};
  bool first_row = true;
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);  // a UTF-8 byte order mark
  int line_number = 0;
  size_t start = 0;
  // Lines end at CR, LF or CR LF, and each ending counts one line, so the numbers in error
  // messages match the file's own lines.
  while (start < text.size()) {
    size_t cut = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (cut == std::string_view::npos) {
      start = text.size();
    } else {
      start = cut + 1;
      if (text[cut] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    ++line_number;
    line = trim_blanks(line);
    if (line.empty()) continue;
    // Comment lines may set name, source and detector, and a later line of the same kind replaces
    // an earlier one. The detector is uppercased, so "qp" becomes QP, and any other word fails.
    if (line[0] == '#') {
      std::string_view comment = trim_blanks(line.substr(1));
      if (comment.substr(0, 5) == "name:") limit.name = std::string(trim_blanks(comment.substr(5)));
      if (comment.substr(0, 7) == "source:")
        limit.source = std::string(trim_blanks(comment.substr(7)));
      if (comment.substr(0, 9) == "detector:") {
        std::string word(trim_blanks(comment.substr(9)));
        for (char& c : word)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (word != "QP" && word != "AV" && word != "PK") {
          error = "line " + std::to_string(line_number) + ": the detector must be QP, AV or PK";
          return false;
        }
        limit.detector = word;
      }
      continue;
    }
    // Only the first non-comment line may be a header, and only when it has no digit.
    // std::exchange clears first_row either way. "Frequency (MHz), Level (dBuV)" gives units MHz
    // and dBuV.
    if (std::exchange(first_row, false) && !has_digit(line)) {
      const size_t comma = line.find(',');
      limit.x_unit = header_unit(line.substr(0, comma));
      if (comma != std::string_view::npos) limit.y_unit = header_unit(line.substr(comma + 1));
      continue;
    }

    const std::string where = "line " + std::to_string(line_number) + ": ";
    size_t comma = line.find(',');
    report_limit_point point;
    // A row needs exactly one comma with a number on each side, so "30,40,1" and "30" both fail.
    if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos ||
        !parse_number(line.substr(0, comma), point.x) ||
        !parse_number(line.substr(comma + 1), point.level)) {
      error = where + "expected X,level";
      return false;
    }
    if (point.x <= 0) {
      error = where + "X must be above zero";
      return false;
    }
    // The plot (gnuplot) has doubles only, and a logarithmic X axis.
    if (!report_plot_shows_x(point.x) || !report_plot_shows_y(point.level)) {
      error = where + "beyond the range a plot can show";
      return false;
    }
    // X may repeat but never fall. 30,50 followed by 30,40 is a step at 30, while 30 followed by
    // 29 fails.
    if (!limit.points.empty() && point.x < limit.points.back().x) {
      error = where + "X falls below the row before it";
      return false;
    }
    limit.points.push_back(point);
  }
  if (limit.points.empty()) {
    error = "no X,level rows";
    return false;
  }
  return true;
}

// True when the rows reach from low to high, allowing each end to fall short by
// report_limit_tolerance times that end's X. The tolerance scales with X, so it stays relative
// across a logarithmic span.
bool report_limit_covers(const report_limit& limit, long double low, long double high) {
  if (limit.points.empty()) return false;
  const long double first = limit.points.front().x, last = limit.points.back().x;
  return first - low <= report_limit_tolerance * std::fabs(first) &&
         high - last <= report_limit_tolerance * std::fabs(last);
}

// Requires at least one point, since p.back() is read; report_parse_limit guarantees that for any
// limit it returns. The lambda orders rows by X against a plain value, as lower_bound needs.
long double report_limit_at(const report_limit& limit, long double x) {
  const auto& p = limit.points;
  // The first row at or beyond x.
  auto at = std::lower_bound(p.begin(), p.end(), x,
                             [](const report_limit_point& q, long double v) { return q.x < v; });
  // Past the last row, the last level holds. Before the first row, the first level holds.
  if (at == p.end()) return p.back().level;
  // Where several rows share this X, their lowest level is returned, so the stricter side of a
  // step applies.
  if (at->x == x) {
    long double lowest = at->level;
    for (auto q = at; q != p.end() && q->x == x; ++q) lowest = std::min(lowest, q->level);
    return lowest;
  }
  if (at == p.begin()) return at->level;
  const report_limit_point& a = *(at - 1);  // the last row before x (the upper side of a step)
  const report_limit_point& b = *at;        // the first row after x
  // Linear in log X. With a = (150000, 66), b = (500000, 56) and x = 300000, t = ln 2 / ln(10/3) ≈
  // 0.576, which gives a level of about 60.24.
  long double t = (std::log(x) - std::log(a.x)) / (std::log(b.x) - std::log(a.x));
  return a.level + (b.level - a.level) * t;
}
