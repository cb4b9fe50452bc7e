// Sections: lines from the buffer; cells of a line; header lines (labels,
// metadata, units, blocks and [sections]); data rows (by the layout found,
// by column number, the trace's end); opening: the header, the first data
// row; the reader's operations.
#include "curves/curve_reader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/decimal_scan.h"
#include "curves/curve_plain.h"
#include "curves/curve_unit.h"

namespace {

std::string line_message(long line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + text;
}

bool fail(curve_reader& r, long line, const std::string& text) {
  r.error = line_message(line, text);
  r.error_line = line;
  r.done = true;
  return false;
}

// ---- Lines from the buffer ----

// Reads more of the file behind the unread bytes; false when nothing more.
bool refill(curve_reader& r) {
  if (r.file_ended) return false;
  if (r.at > 0) {
    std::memmove(r.buffer.data(), r.buffer.data() + r.at, r.end - r.at);
    r.end -= r.at;
    r.at = 0;
  }
  size_t room = r.buffer.size() - curve_text_slack;
  if (r.end == room) {  // a line longer than the buffer
    room *= 2;
    r.buffer.resize(room + curve_text_slack);
  }
  size_t got = std::fread(r.buffer.data() + r.end, 1, room - r.end, r.file);
  r.end += got;
  if (got == 0) r.file_ended = true;
  return got > 0;
}

// The next line without its line end; false at the end of the file.
bool next_line(curve_reader& r, std::string_view& line) {
  for (;;) {
    const char* base = r.buffer.data();
    const char* from = base + r.at;
    const char* to = base + r.end;
    const char* hit = nullptr;
    if (r.line_break) {
      hit = static_cast<const char*>(std::memchr(from, r.line_break, to - from));
    } else {
      for (const char* p = from; p < to; ++p)
        if (*p == '\n' || *p == '\r') {
          hit = p;
          break;
        }
      // A CR at the end of the buffer: the next byte tells CR from CR LF.
      if (hit && *hit == '\r' && hit + 1 == to && !r.file_ended) hit = nullptr;
    }
    if (hit) {
      if (!r.line_break) {
        if (*hit == '\n') {
          r.line_break = '\n';
          r.layout.line_end = "LF";
        } else if (hit + 1 < to && hit[1] == '\n') {
          r.line_break = '\n';
          r.layout.line_end = "CR LF";
          ++hit;
        } else {
          r.line_break = '\r';
          r.layout.line_end = "CR";
        }
      }
      size_t length = hit - from;
      if (r.line_break == '\n' && length > 0 && from[length - 1] == '\r') --length;
      line = std::string_view(from, length);
      r.at = hit + 1 - base;
      ++r.line;
      return true;
    }
    if (!refill(r)) {
      if (r.at == r.end) return false;
      // A CR held back above is the line end after all: the file ends there.
      if (!r.line_break && r.buffer[r.end - 1] == '\r') continue;
      // A last line without a line end; one cut between CR and LF loses its CR.
      size_t length = r.end - r.at;
      if (r.buffer[r.end - 1] == '\r') --length;
      line = std::string_view(r.buffer.data() + r.at, length);
      r.at = r.end;
      ++r.line;
      return true;
    }
  }
}

// ---- Cells of a line ----

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The separator of a line: tab, else ';', else ',', else blanks.
char separator_of(std::string_view line) {
  if (line.find('\t') != std::string_view::npos) return '\t';
  if (line.find(';') != std::string_view::npos) return ';';
  if (line.find(',') != std::string_view::npos) return ',';
  return ' ';
}

// Takes the next cell of `rest`, trimmed of blanks; false when none is left.
// With blanks as separator, a run of blanks is one separator.
bool next_cell(std::string_view& rest, char sep, std::string_view& cell) {
  if (sep == ' ') {
    size_t b = 0;
    while (b < rest.size() && is_blank(rest[b])) ++b;
    if (b == rest.size()) return false;
    size_t e = b;
    while (e < rest.size() && !is_blank(rest[e])) ++e;
    cell = rest.substr(b, e - b);
    rest.remove_prefix(e);
    return true;
  }
  if (rest.data() == nullptr) return false;
  size_t e = rest.find(sep);
  if (e == std::string_view::npos) {
    cell = trim(rest);
    rest = std::string_view();
  } else {
    cell = trim(rest.substr(0, e));
    rest.remove_prefix(e + 1);
  }
  return true;
}

// The next cell that is not empty.
bool next_filled_cell(std::string_view& rest, char sep, std::string_view& cell) {
  while (next_cell(rest, sep, cell))
    if (!cell.empty()) return true;
  return false;
}

bool is_unit_word(std::string_view cell) {
  int decades = 0;
  std::string name;
  return curve_x_unit(cell, decades) || curve_y_unit(cell, name);
}

// ---- Header lines: labels, metadata, units, blocks and [sections] ----

// "TRACE 2:" (any case, blanks allowed, ':' optional) alone in its line,
// cells after it empty: its label.
bool label_of(std::string_view line, int& label) {
  char sep = separator_of(line);
  if (sep == ' ') sep = ';';  // the label has a blank inside; no other cells
  std::string_view rest = line, cell, more;
  if (!next_filled_cell(rest, sep, cell)) return false;
  if (next_filled_cell(rest, sep, more)) return false;
  if (cell.size() < 6) return false;
  static const char word[] = "trace";
  for (int i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(cell[i])) != word[i]) return false;
  std::string_view n = trim(cell.substr(5));
  if (!n.empty() && n.back() == ':') n = trim(n.substr(0, n.size() - 1));
  if (n.empty() || n.size() > 6) return false;
  label = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return false;
    label = label * 10 + (c - '0');
  }
  return true;
}

// A metadata key without blanks, '-' or '_', in lower case: "x-Unit" -> "xunit".
std::string key_of(std::string_view cell) {
  std::string key;
  for (char c : cell)
    if (c != ' ' && c != '-' && c != '_' && c != '\t')
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

void set_x_unit(curve_layout& layout, std::string_view word, int decades) {
  layout.x_unit = std::string(word);
  layout.x_decades = decades;
}

// Units a header line states: "x-Unit;Hz;" / "y-Unit;dBm;" metadata, or
// bracketed units in column titles ("Frequency [MHz];Level [dBµV]"), the
// first frequency unit for X and the trace's level unit (the first one
// where the line has fewer) for Y.
void read_header_units(curve_reader& r, std::string_view line) {
  curve_layout& layout = r.layout;
  int decades = 0;
  std::string name;
  char sep = separator_of(line);
  std::string_view rest = line, key_cell, value;
  if (next_filled_cell(rest, sep, key_cell) && next_filled_cell(rest, sep, value)) {
    std::string key = key_of(key_cell);
    if ((key == "xunit" || key == "xunits" || key == "xaxisunit" || key == "frequnit" ||
         key == "frequencyunit") &&
        curve_x_unit(value, decades)) {
      set_x_unit(layout, value, decades);
      return;
    }
    if ((key == "yunit" || key == "yunits" || key == "yaxisunit" || key == "levelunit" ||
         key == "amplitudeunit" || key == "unit") &&
        curve_y_unit(value, name)) {
      layout.y_unit = name;
      layout.y_unit_line = r.line;
      return;
    }
  }
  bool x_seen = false;
  int y_seen = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char close = line[i] == '[' ? ']' : line[i] == '(' ? ')' : 0;
    if (!close) continue;
    size_t e = line.find(close, i + 1);
    if (e == std::string_view::npos) break;
    std::string_view word = trim(line.substr(i + 1, e - i - 1));
    if (!x_seen && curve_x_unit(word, decades)) {
      set_x_unit(layout, word, decades);
      x_seen = true;
    } else if (curve_y_unit(word, name)) {
      ++y_seen;
      if (y_seen == 1 || (!layout.labelled && y_seen == r.trace)) {
        layout.y_unit = name;
        layout.y_unit_line = r.line;
      }
    }
    i = e;
  }
}

// Whole number of a metadata value ("751"); false for anything else.
bool count_of(std::string_view text, long& count) {
  if (text.empty() || text.size() > 9) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  return count > 0;
}

// A header line: its units, and the points, detector, polarisation and
// first X a trace's header states ("Number of Points,751", "Trace
// Detector,Pos Peak", "Polarization,Vertical", "XStart,30000000"). `counted`: the points line is
// heeded (not in lines
// --skip passes).
void read_metadata(curve_reader& r, std::string_view line, bool counted) {
  read_header_units(r, line);
  char sep = separator_of(line);
  std::string_view rest = line, key_cell, value;
  if (!next_filled_cell(rest, sep, key_cell) || !next_filled_cell(rest, sep, value)) return;
  const std::string key = key_of(key_cell);
  long count = 0;
  double x = 0;
  if (counted && (key == "numberofpoints" || key == "numberpoints") && count_of(value, count)) {
    r.layout.points = count;
    r.layout.points_line = r.line;
  } else if (key == "tracedetector" || key == "detector") {
    r.layout.detector = std::string(value);
  } else if (key == "polarisation" || key == "polarization" || key == "antennapolarisation" ||
             key == "antennapolarization") {
    r.layout.polarisation = std::string(value);
  } else if (key == "xstart" &&
             decimal_scan(value, sep == ';' || sep == '\t', 0, x) == decimal_scan_result::ok) {
    r.layout.has_x_start = true;
    r.layout.x_start = x;
  }
}

// "[Name]" alone in its line (separators after it allowed): the name.
bool section_of(std::string_view line, std::string_view& name) {
  std::string_view t = trim(line);
  while (!t.empty() && (t.back() == ',' || t.back() == ';' || is_blank(t.back())))
    t.remove_suffix(1);
  if (t.size() < 3 || t.front() != '[' || t.back() != ']') return false;
  name = trim(t.substr(1, t.size() - 2));
  return !name.empty() && name.find_first_of("[]") == std::string_view::npos;
}

// Sections whose rows are a trace's data; the others (parameters,
// markers, results tables) are header lines even where rows start with a
// number.
bool is_data_section(std::string_view name) {
  const std::string key = key_of(name);
  for (const char* k : {"traces", "trace", "data", "tracedata", "scan", "scans", "curve", "curves"})
    if (key == k) return true;
  return false;
}

// A trace's title in a trace section: a first cell of letters and a
// number ("Trace 1", "Scan1") and no number in the cells after it, which
// may name the trace's units ("Trace 1,,dBuVPerMeter,Hz").
bool title_of(std::string_view line, std::string_view& name) {
  const char sep = separator_of(line) == ' ' ? ',' : separator_of(line);
  std::string_view rest = line, cell;
  if (!next_filled_cell(rest, sep, cell)) return false;
  size_t letters = 0;
  while (letters < cell.size() && std::isalpha(static_cast<unsigned char>(cell[letters])))
    ++letters;
  size_t digits = letters;
  while (digits < cell.size() && is_blank(cell[digits])) ++digits;
  if (letters == 0 || digits == cell.size()) return false;
  for (size_t i = digits; i < cell.size(); ++i)
    if (cell[i] < '0' || cell[i] > '9') return false;
  name = cell;
  std::string_view other;
  double v = 0;
  while (next_filled_cell(rest, sep, other))
    if (decimal_scan(other, false, 0, v) != decimal_scan_result::not_number) return false;
  return true;
}

// The units a trace's title names, in their order: which comes first.
void read_title_units(curve_reader& r, std::string_view line) {
  const char sep = separator_of(line) == ' ' ? ',' : separator_of(line);
  std::string_view rest = line, cell;
  next_filled_cell(rest, sep, cell);
  int decades = 0;
  std::string name;
  while (next_filled_cell(rest, sep, cell)) {
    if (r.layout.x_unit.empty() && curve_x_unit(cell, decades)) {
      set_x_unit(r.layout, cell, decades);
      if (!r.layout.title_order) r.layout.title_order = 1;
    } else if (curve_y_unit(cell, name)) {
      r.layout.y_unit = name;
      r.layout.y_unit_line = r.line;
      if (!r.layout.title_order) r.layout.title_order = 2;
    }
  }
}

// Where a new trace block starts: "TRACE n:" (label n), "Trace Name,..."
// or a trace's title in a trace section (labels counted from 1, `name`
// set). `in_traces`: the line is in a trace section of a sectioned file.
bool block_of(curve_reader& r, std::string_view line, bool in_traces, int& label,
              std::string& name) {
  if (label_of(line, label)) {
    name.clear();
    return true;
  }
  const char sep = separator_of(line);
  std::string_view rest = line, cell, value;
  if (next_filled_cell(rest, sep, cell) && key_of(cell) == "tracename" &&
      next_filled_cell(rest, sep, value)) {
    name = std::string(value);
    label = ++r.named_blocks;
    return true;
  }
  if (in_traces && title_of(line, value)) {
    name = std::string(value);
    label = ++r.named_blocks;
    return true;
  }
  return false;
}

// Whether a line met after a trace's rows starts another block or section,
// which ends the trace.
bool ends_trace(const curve_reader& r, std::string_view line) {
  std::string_view name;
  int label = 0;
  if (section_of(line, name) || label_of(line, label)) return true;
  const char sep = separator_of(line);
  std::string_view rest = line, cell;
  if (next_filled_cell(rest, sep, cell) && key_of(cell) == "tracename") return true;
  return r.layout.sections && is_data_section(r.layout.section) && title_of(line, name);
}

// ---- Data rows ----

enum class row_kind { data, not_data, refused };

// Splits a data row: X, then Y of the trace's column (the first column in a
// labelled block). `first` also records unit cells and counts the columns.
// A line whose first cell is not a number is not_data; in the header,
// neither is one whose second cell is neither a number nor a unit. A
// number beyond a double's range is a number here, refused where it is X
// or the trace's Y.
row_kind split_row(curve_reader& r, std::string_view line, bool in_header, bool first,
                   curve_row& row) {
  curve_layout& layout = r.layout;
  const char sep = !in_header            ? layout.separator
                   : r.options.separator ? r.options.separator
                                         : separator_of(line);
  const bool comma = sep == ';' || sep == '\t' || r.options.decimal_comma;
  std::string_view rest = line, cell;
  if (!next_filled_cell(rest, sep, cell)) return row_kind::not_data;
  double value = 0;
  decimal_scan_result scan = decimal_scan(cell, comma, r.x_shift, value);
  if (scan == decimal_scan_result::not_number) {
    if (in_header) return row_kind::not_data;
    return fail(r, r.line, "no number where X should be: \"" + std::string(cell) + "\""),
           row_kind::refused;
  }
  if (in_header) {
    std::string_view probe = rest, second;
    double ignored = 0;
    if (!next_filled_cell(probe, sep, second) ||
        (decimal_scan(second, comma, 0, ignored) == decimal_scan_result::not_number &&
         !is_unit_word(second)))
      return row_kind::not_data;
    layout.separator = sep;
    layout.decimal_comma = comma;
  }
  if (scan == decimal_scan_result::nan) return fail(r, r.line, "X is NaN"), row_kind::refused;
  if (scan == decimal_scan_result::out_of_range)
    return fail(r, r.line, "X is beyond a double's range: \"" + std::string(cell) + "\""),
           row_kind::refused;
  if (!std::isfinite(value))
    return fail(r, r.line, "no number where X should be: \"" + std::string(cell) + "\""),
           row_kind::refused;
  row.x_text = cell;
  row.x = value;
  row.line = r.line;
  const int want = layout.labelled ? 1 : r.trace;
  int columns = 0;
  bool y_found = false;
  bool after_y = false;  // the cell just before was the trace's Y
  while (next_filled_cell(rest, sep, cell)) {
    double y = 0;
    decimal_scan_result ys = decimal_scan(cell, comma, 0, y);
    if (ys != decimal_scan_result::not_number) {
      ++columns;
      after_y = false;
      if (columns == want) {
        if (ys == decimal_scan_result::nan) return fail(r, r.line, "Y is NaN"), row_kind::refused;
        if (ys == decimal_scan_result::out_of_range)
          return fail(r, r.line, "Y is beyond a double's range: \"" + std::string(cell) + "\""),
                 row_kind::refused;
        row.y_text = cell;
        row.y = y;
        y_found = true;
        after_y = true;
        if (!first) break;
      }
      continue;
    }
    if (first) {
      int decades = 0;
      std::string name;
      if (columns == 0 && curve_x_unit(cell, decades)) {
        layout.unit_cells = true;
        set_x_unit(layout, cell, decades);
        continue;
      }
      if (curve_y_unit(cell, name)) {
        layout.unit_cells = true;
        if (after_y) {
          layout.y_unit = name;
          layout.y_unit_line = r.line;
        }
        after_y = false;
        continue;
      }
    } else if (is_unit_word(cell)) {
      continue;
    }
    if (y_found) break;  // text after the trace's column is not ours to judge
    return fail(r, r.line, "no number where Y should be: \"" + std::string(cell) + "\""),
           row_kind::refused;
  }
  if (first) layout.y_columns = columns;
  if (!y_found) {
    if (columns == 0) return fail(r, r.line, "no number where Y should be"), row_kind::refused;
    return fail(r, r.line,
                "no trace " + std::to_string(r.trace) + " (the row has " + std::to_string(columns) +
                    " Y column" + (columns == 1 ? "" : "s") + ")"),
           row_kind::refused;
  }
  return row_kind::data;
}

// One number of a row split by column number: X (with the reader's unit
// shift) or the trace's Y.
bool column_number(curve_reader& r, std::string_view cell, bool found, int column, bool is_x,
                   double& value) {
  const char* what = is_x ? "X" : "Y";
  const std::string where = " (column " + std::to_string(column) + ")";
  if (!found)
    return fail(r, r.line,
                std::string("no number where ") + what + " should be: the row has no column " +
                    std::to_string(column));
  const decimal_scan_result scan =
      decimal_scan(cell, r.layout.decimal_comma, is_x ? r.x_shift : 0, value);
  if (scan == decimal_scan_result::nan)
    return fail(r, r.line, std::string(what) + " is NaN" + where);
  if (scan == decimal_scan_result::out_of_range)
    return fail(r, r.line,
                std::string(what) + " is beyond a double's range: \"" + std::string(cell) + "\"");
  if (scan == decimal_scan_result::not_number || !std::isfinite(value))
    return fail(r, r.line,
                std::string("no number where ") + what + " should be: \"" + std::string(cell) +
                    "\"" + where);
  return true;
}

// A data row whose X and Y are in the columns the layout names (level
// first, --columns), counted from 1 with empty cells; other cells are not
// read. A line of blanks and separators is not_data.
row_kind split_columns(curve_reader& r, std::string_view line, curve_row& row) {
  const curve_layout& layout = r.layout;
  bool blank = true;
  for (char c : line) blank = blank && (is_blank(c) || c == ',' || c == ';');
  if (blank) return row_kind::not_data;
  std::string_view rest = line, cell, x_cell, y_cell;
  bool got_x = false, got_y = false;
  int column = 0;
  while ((!got_x || !got_y) && next_cell(rest, layout.separator, cell)) {
    ++column;
    if (column == layout.x_column) got_x = true, x_cell = cell;
    if (column == layout.y_column) got_y = true, y_cell = cell;
  }
  if (!column_number(r, x_cell, got_x, layout.x_column, true, row.x) ||
      !column_number(r, y_cell, got_y, layout.y_column, false, row.y))
    return row_kind::refused;
  row.x_text = x_cell;
  row.y_text = y_cell;
  row.line = r.line;
  return row_kind::data;
}

// The 1-based column of the cell that starts at `at` in a line.
int column_at(std::string_view line, char sep, const char* at) {
  std::string_view rest = line, cell;
  int column = 0;
  while (next_cell(rest, sep, cell)) {
    ++column;
    if (cell.data() + cell.size() >= at && cell.data() <= at) return column;
  }
  return column;
}

// The run of digits at p, appended to `digits` and counted in `count`;
// returns where it stops. Eight bytes at a time where eight are left and
// the machine is little-endian; `digits` is worthless once `count` passes
// 19, which the callers refuse.
const char* scan_digits(const char* p, const char* const end, uint64_t& digits, int& count) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      const decimal_digit_word w = decimal_digit_word_at(p);
      const uint64_t x = w.digits, not_digit = w.not_digit;
      if (not_digit == 0) {
        digits = digits * decimal_integer_powers[8] + decimal_eight_digits(x);
        count += 8;
        p += 8;
        if (count > 15) return p;
        continue;
      }
      const int k = std::countr_zero(not_digit) >> 3;
      if (k > 0) {
        digits = digits * decimal_integer_powers[k] + decimal_eight_digits(x << (64 - 8 * k));
        count += k;
      }
      return p + k;
    }
  }
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
    if (d > 9) break;
    digits = digits * 10 + d;
    ++count;
  }
  return p;
}

// The common data row read in one pass, numbers scanned as the cells are
// found: "X<sep>Y..." with plain decimals (no exponent, at most 15 digits)
// and no empty or unit cells before the trace's Y. The row is the bytes
// [p, end) up to the first line break (r.line_break, or CR LF) when
// `to_break`, else all of them. Returns where the scan stopped (after the
// trace's Y cell), or nullptr when the row is anything else; split_row then
// reads it and gives the same result.
const char* fast_row(const curve_reader& r, const char* p, const char* const end, bool to_break,
                     curve_row& row) {
  const char sep = r.layout.separator;
  const char point = r.layout.decimal_comma ? ',' : '.';
  const int want = r.layout.labelled ? 1 : r.trace;
  const char brk = to_break ? r.line_break : 0;
  const bool tab_is_blank = sep != '\t';
  for (int cell = 0; cell <= want; ++cell) {
    while (p < end && (*p == ' ' || (*p == '\t' && tab_is_blank))) ++p;
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t digits = 0;
    int count = 0, fraction = 0;
    p = scan_digits(p, end, digits, count);
    if (p < end && (*p == point || *p == '.')) {
      const char* first = ++p;
      p = scan_digits(p, end, digits, count);
      fraction = static_cast<int>(p - first);
    }
    if (count == 0 || count > 15) return nullptr;
    const char* stop = p;
    while (p < end && (*p == ' ' || (*p == '\t' && tab_is_blank))) ++p;
    const bool row_end =
        p == end || (brk && (*p == brk || (*p == '\r' && p + 1 < end && p[1] == '\n')));
    if (!row_end) {
      if (*p == sep)
        ++p;
      else if (sep != ' ' || p == stop)
        return nullptr;
    } else if (cell < want) {
      return nullptr;
    }
    if (cell != 0 && cell != want) continue;
    double v = 0;
    if (!decimal_scaled(digits, negative, (cell == 0 ? r.x_shift : 0) - fraction, v))
      return nullptr;
    if (cell == 0) {
      row.x_text = std::string_view(start, stop - start);
      row.x = v;
    } else {
      row.y_text = std::string_view(start, stop - start);
      row.y = v;
    }
  }
  return p;
}

// A common data row straight from the buffer, without finding its line end
// first; false (nothing taken) where the row is not common or its line end
// is not in the buffer yet.
bool fast_buffered_row(curve_reader& r, const curve_row* same_x, curve_row& row) {
  if (!r.line_break) return false;
  const char* const base = r.buffer.data();
  const char* const end = base + r.end;
  const char* const from = base + r.at;
  const char* next = nullptr;
  if (r.plain && end - from >= envelope_plain_room)
    next = envelope_plain_row(r, from, end, same_x, row);
  if (!next) {
    const char* p = fast_row(r, from, end, true, row);
    if (!p) return false;
    const char* hit = static_cast<const char*>(std::memchr(p, r.line_break, end - p));
    if (!hit) return false;
    next = hit + 1;
  }
  r.at = next - base;
  row.line = ++r.line;
  return true;
}

bool blank_line(std::string_view line) {
  for (char c : line)
    if (!is_blank(c) && c != ',' && c != ';') return false;
  return true;
}

// Checks X against the row before.
bool check_rising(curve_reader& r, const curve_row& row) {
  if (r.any_row && row.x < r.last_x)
    return fail(r, row.line, "X falls: " + std::string(row.x_text) + " after a larger X");
  ++r.rows_read;
  r.any_row = true;
  r.last_x = row.x;
  return true;
}

// Whether rows may be taken as plain rows (curve_plain.h): the trace is
// the first Y column, the line end is known, and the machine puts a word's
// first byte lowest, as they are read a word at a time.
bool plain_rows_apply(const curve_reader& r, int trace) {
  return !r.general_only && r.fast && r.layout.points == 0 && r.line_break != 0 &&
         (r.layout.labelled || trace == 1) && std::endian::native == std::endian::little;
}

// A refusal of a row where the data may not start where the reader took
// it to says where that was and why, and what the user may say instead.
void note_start(curve_reader& r) {
  if (r.error.find("no number where") == std::string::npos &&
      r.error.find(": no trace ") == std::string::npos)
    return;
  r.error += " (the data was taken to start at line " + std::to_string(r.layout.header_lines + 1) +
             ", " + r.layout.start +
             "; --skip N gives the lines before the data, --columns X,Y the columns of X and Y)";
}

// The trace has ended at a block's start or the file's end: refused where
// it has fewer rows than its header states.
bool trace_end(curve_reader& r) {
  r.done = true;
  if (r.layout.points > 0 && r.rows_read < r.layout.points)
    return fail(r, r.line,
                "the trace ends after " + std::to_string(r.rows_read) + " rows, but line " +
                    std::to_string(r.layout.points_line) + " states " +
                    std::to_string(r.layout.points) + " points");
  return false;
}

// The trace has all the rows its header states: a data row next is
// refused; anything else (another block, the end) ends it.
bool points_end(curve_reader& r) {
  std::string_view line;
  while (next_line(r, line)) {
    if (blank_line(line)) continue;
    std::string_view rest = line, cell;
    double value = 0;
    if (next_filled_cell(rest, r.layout.separator, cell) &&
        decimal_scan(cell, r.layout.decimal_comma, 0, value) != decimal_scan_result::not_number)
      return fail(r, r.line,
                  "a data row after the " + std::to_string(r.layout.points) + " points that line " +
                      std::to_string(r.layout.points_line) + " states");
    break;
  }
  r.done = true;
  if (std::ferror(r.file)) r.error = "cannot be read";
  return false;
}

// ---- Opening: the header, the first data row ----

// The state of a block's header: what the file's header stated before the
// first block, which every block starts from.
void start_block(curve_reader& r, const curve_layout& file_state, int label,
                 const std::string& name) {
  curve_layout& l = r.layout;
  l.labelled = true;
  if (!l.labels.empty()) l.labels += ", ";
  l.labels += std::to_string(label);
  if (!name.empty()) l.labels += " (" + name + ")";
  l.trace_name = name;
  l.x_unit = file_state.x_unit;
  l.x_decades = file_state.x_decades;
  l.y_unit = file_state.y_unit;
  l.y_unit_line = file_state.y_unit_line;
  l.points = file_state.points;
  l.points_line = file_state.points_line;
  l.detector = file_state.detector;
  l.polarisation = file_state.polarisation;
  l.has_x_start = file_state.has_x_start;
  l.x_start = file_state.x_start;
  l.title_order = 0;
}

// Level first: in a trace section, the column that holds the first X its
// header states is X ("25.3,30000000" after "XStart,30000000"); else the
// order of the units in the trace's title.
void choose_columns(curve_reader& r, std::string_view line) {
  curve_layout& l = r.layout;
  if (!l.sections || r.options.x_column > 0) return;
  std::string_view rest = line, first, second;
  double a = 0, b = 0;
  if (!next_cell(rest, l.separator, first) || !next_cell(rest, l.separator, second)) return;
  if (decimal_scan(first, l.decimal_comma, 0, a) != decimal_scan_result::ok ||
      decimal_scan(second, l.decimal_comma, 0, b) != decimal_scan_result::ok)
    return;
  bool level_first = l.title_order == 2;
  std::string why = "the title of the trace names its level unit before its frequency unit";
  if (l.has_x_start && (a == l.x_start) != (b == l.x_start)) {
    level_first = b == l.x_start;
    why = "the second cell is the XStart its header states";
  }
  if (!level_first) return;
  l.by_columns = true;
  l.x_column = 2;
  l.y_column = 1;
  l.start += ", level first as " + why;
}

// With --columns, a header line is one whose X and Y columns are not both
// numbers (the separator the user's or the line's own).
row_kind first_in_columns(curve_reader& r, std::string_view line, curve_row& row) {
  curve_layout& l = r.layout;
  l.separator = r.options.separator ? r.options.separator : separator_of(line);
  l.decimal_comma = r.options.decimal_comma || l.separator == ';' || l.separator == '\t';
  l.x_column = r.options.x_column;
  l.y_column = r.options.y_column;
  const row_kind kind = split_columns(r, line, row);
  if (kind == row_kind::data) return kind;
  r.error.clear();
  r.error_line = 0;
  r.done = false;
  return row_kind::not_data;
}

// True when `text` holds a ',' between two digits.
bool digit_comma_digit(std::string_view text) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = text.find(','); i != std::string_view::npos; i = text.find(',', i + 1))
    if (i > 0 && i + 1 < text.size() && is_digit(text[i - 1]) && is_digit(text[i + 1])) return true;
  return false;
}

// Holds the trace's first data row for curve_next, after the checks
// that need it; the user's units fill in where the file states none.
bool begin_data(curve_reader& r, std::string_view line, int trace, const curve_row& first) {
  curve_layout& l = r.layout;
  l.header_lines = r.line - 1;
  if (r.options.decimal_comma && l.separator == ',')
    return fail(r, r.line,
                "--decimal-comma, but ',' separates the cells (--sep names another separator)");
  if (r.options.x_column > 0) {
    l.by_columns = true;
    l.x_column = r.options.x_column;
    l.y_column = r.options.y_column;
  } else if (!l.by_columns) {
    l.x_column = column_at(line, l.separator, first.x_text.data());
    l.y_column = column_at(line, l.separator, first.y_text.data());
  }
  if (l.by_columns) {  // the row read as it will be, so a refusal comes now
    curve_row row;
    if (split_columns(r, line, row) != row_kind::data) {
      note_start(r);
      return false;
    }
  }
  // Whether a decimal comma is written: a ',' between digits in the first
  // row or the rows read ahead into the buffer (where ',' separates no
  // cells, it is nothing else).
  l.comma_written = l.decimal_comma &&
                    (digit_comma_digit(line) ||
                     digit_comma_digit(std::string_view(r.buffer.data() + r.at, r.end - r.at)));
  if (l.x_unit.empty() && !r.options.x_unit.empty()) {
    int decades = 0;
    if (curve_x_unit(r.options.x_unit, decades)) {
      set_x_unit(l, r.options.x_unit, decades);
      l.x_unit_given = true;
    }
  }
  if (l.y_unit.empty() && !r.options.y_unit.empty()) {
    std::string name;
    if (curve_y_unit(r.options.y_unit, name)) {
      l.y_unit = name;
      l.y_unit_given = true;
    }
  }
  r.fast = !l.by_columns && r.options.separator == 0 && !r.options.decimal_comma;
  r.plain = plain_rows_apply(r, trace);
  r.pending = line;
  r.has_pending = true;
  return true;
}

// With --skip N: lines 1 to N are header lines (read for units and the
// detector), and the first line after them that is not blank is the first
// data row; a later block or section ends the trace.
bool open_after_skip(curve_reader& r, int trace) {
  curve_layout& l = r.layout;
  std::string_view line;
  while (next_line(r, line)) {
    if (r.line <= r.options.skip) {
      read_metadata(r, line, false);
      continue;
    }
    if (blank_line(line)) continue;
    l.separator = r.options.separator ? r.options.separator : separator_of(line);
    l.decimal_comma = r.options.decimal_comma || l.separator == ';' || l.separator == '\t';
    l.header_lines = r.line - 1;
    l.start = "the first line after the " + std::to_string(r.options.skip) + " lines --skip passes";
    curve_row row;
    if (r.options.x_column == 0) {
      if (split_row(r, line, false, true, row) != row_kind::data) {
        note_start(r);
        return false;
      }
    }
    return begin_data(r, line, trace, row);
  }
  if (std::ferror(r.file)) return r.error = "cannot be read", false;
  return fail(r, r.line,
              "no data rows after the " + std::to_string(r.options.skip) + " lines --skip passes");
}

}  // namespace

// ---- The reader's operations ----

curve_reader::~curve_reader() {
  if (file) std::fclose(file);
}

bool curve_reader_open(curve_reader& r, const std::string& path, int trace) {
  r.path = path;
  r.trace = trace;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) {
    r.error = "cannot be opened";
    return false;
  }
  std::setvbuf(r.file, nullptr, _IONBF, 0);  // reads go straight into the buffer
  r.buffer.resize(std::max<size_t>(r.chunk_bytes, 1) + curve_text_slack);
  if (!refill(r) && std::ferror(r.file)) return r.error = "cannot be read", false;
  if (r.end - r.at >= 3 && std::memcmp(r.buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
    r.layout.bom = true;
    r.at = 3;
  }
  if (r.options.skip >= 0) return open_after_skip(r, trace);
  std::string_view line;
  curve_layout file_state;  // what the header states before the first block
  int block = 0;            // label of the block being read; 0 before any
  bool skipping = false;    // inside a block of another trace
  bool trace_seen = false;  // the block of the trace asked for has begun
  bool in_traces = false;   // in a trace section of a sectioned file
  while (next_line(r, line)) {
    std::string_view section;
    if (section_of(line, section)) {
      r.layout.sections = true;
      r.layout.section = std::string(section);
      in_traces = is_data_section(section);
      continue;
    }
    if (r.layout.sections && !in_traces) {  // parameters, markers, results tables
      read_metadata(r, line, true);
      continue;
    }
    int label = 0;
    std::string name;
    if (block_of(r, line, in_traces, label, name)) {
      if (!r.layout.labelled) file_state = r.layout;
      start_block(r, file_state, label, name);
      if (in_traces) read_title_units(r, line);
      block = label;
      skipping = false;
      if (label == trace) trace_seen = true;
      continue;
    }
    if (skipping) continue;
    curve_row row;
    row_kind kind = r.options.x_column > 0 ? first_in_columns(r, line, row)
                                           : split_row(r, line, true, true, row);
    if (kind == row_kind::refused) return false;
    if (kind == row_kind::not_data) {
      read_metadata(r, line, true);
      continue;
    }
    if (r.layout.labelled && block != trace) {
      skipping = true;
      continue;
    }
    const std::string trace_text =
        r.layout.trace_name.empty() ? std::to_string(trace) : "\"" + r.layout.trace_name + "\"";
    r.layout.start = r.layout.labelled ? "the first row of trace " + trace_text
                     : r.options.x_column > 0
                         ? "the first line with numbers in columns " +
                               std::to_string(r.options.x_column) + " and " +
                               std::to_string(r.options.y_column)
                         : std::string("the first line that begins with numbers");
    if (r.layout.sections) r.layout.start += " in section [" + r.layout.section + "]";
    choose_columns(r, line);
    return begin_data(r, line, trace, row);
  }
  if (std::ferror(r.file)) return r.error = "cannot be read", false;
  if (r.line == 0) {
    r.error = "has no data rows (it is empty)";
    return false;
  }
  if (r.layout.labelled && !trace_seen)
    return fail(
        r, r.line,
        "no trace " + std::to_string(trace) + " (the file has traces " + r.layout.labels + ")");
  if (r.layout.labelled) return fail(r, r.line, "no data rows in trace " + std::to_string(trace));
  return fail(r, r.line, "no data rows");
}

bool curve_next(curve_reader& r, curve_row& row, const curve_row* same_x) {
  row.y_pending = false;
  if (r.done) return false;
  const bool by_columns = r.layout.by_columns;
  if (r.has_pending) {
    r.has_pending = false;
    const long line_now = r.line;
    r.line = r.layout.header_lines + 1;  // messages name the row's own line
    row_kind kind =
        by_columns ? split_columns(r, r.pending, row) : split_row(r, r.pending, false, false, row);
    r.line = line_now;
    if (kind != row_kind::data) return note_start(r), false;
    return check_rising(r, row);
  }
  if (r.layout.points > 0 && r.rows_read >= r.layout.points) return points_end(r);
  const bool fast = r.fast && !r.general_only;
  if (fast && fast_buffered_row(r, same_x, row)) return check_rising(r, row);
  std::string_view line;
  while (next_line(r, line)) {
    if (fast && fast_row(r, line.data(), line.data() + line.size(), false, row)) {
      row.line = r.line;
      return check_rising(r, row);
    }
    row_kind kind =
        by_columns ? split_columns(r, line, row) : split_row(r, line, false, false, row);
    if (kind == row_kind::data) return check_rising(r, row);
    if (kind == row_kind::refused) {
      if (ends_trace(r, line)) {  // the next block or section: this trace has ended
        r.error.clear();
        r.error_line = 0;
        return trace_end(r);
      }
      note_start(r);
      return false;
    }
    if (!blank_line(line)) return fail(r, r.line, "no number where X should be");
  }
  if (std::ferror(r.file)) {
    r.error = "cannot be read";
    r.done = true;
    return false;
  }
  return trace_end(r);
}

namespace {

std::string separator_name(char sep) {
  return sep == '\t' ? "tab" : sep == ' ' ? "blanks" : std::string("'") + sep + "'";
}

}  // namespace

std::string curve_describe(const curve_reader& r) {
  const curve_layout& l = r.layout;
  std::string s = "separator " + separator_name(l.separator);
  if (l.comma_written || r.options.decimal_comma) s += ", decimal comma";
  s += ", " + std::to_string(l.header_lines) + " header line" + (l.header_lines == 1 ? "" : "s");
  if (l.sections) s += ", data in section [" + l.section + "]";
  if (l.labelled)
    s += ", trace blocks " + l.labels + ", reading trace " + std::to_string(r.trace);
  else if (!l.by_columns)
    s += ", " + std::to_string(l.y_columns) + " Y column" + (l.y_columns == 1 ? "" : "s") +
         ", reading column " + std::to_string(r.trace);
  if (l.by_columns)
    s += ", X in column " + std::to_string(l.x_column) + ", Y in column " +
         std::to_string(l.y_column);
  if (l.unit_cells) s += ", unit cells";
  if (l.points > 0) s += ", " + std::to_string(l.points) + " points stated";
  s += ", X unit " + (l.x_unit.empty() ? std::string("not stated") : l.x_unit);
  if (l.x_unit_given) s += " (--x-unit)";
  s += ", Y unit " + (l.y_unit.empty() ? std::string("not stated") : l.y_unit);
  if (l.y_unit_given) s += " (--y-unit)";
  s += std::string(", ") + l.line_end + " line ends";
  if (l.bom) s += ", UTF-8 byte order mark";
  if (!l.detector.empty()) s += ", detector " + l.detector;
  if (!l.polarisation.empty()) s += ", polarisation " + l.polarisation;
  return s;
}

std::string curve_same_options(const curve_reader& r) {
  const curve_layout& l = r.layout;
  std::string s = "--skip " + std::to_string(l.header_lines) + " --columns " +
                  std::to_string(l.x_column) + "," + std::to_string(l.y_column) + " --sep ";
  s += l.separator == '\t'  ? "tab"
       : l.separator == ' ' ? "space"
       : l.separator == ';' ? "';'"
                            : ",";
  if (l.comma_written || r.options.decimal_comma) s += " --decimal-comma";
  auto quoted = [](const std::string& unit) {
    return unit.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") ==
                   std::string::npos
               ? unit
               : "'" + unit + "'";
  };
  if (!l.x_unit.empty()) s += " --x-unit " + quoted(l.x_unit);
  if (!l.y_unit.empty()) s += " --y-unit " + quoted(l.y_unit);
  return s;
}

bool curve_parse_separator(std::string_view text, char& separator) {
  if (text == "tab" || text == "\\t" || text == "\t") {
    separator = '\t';
    return true;
  }
  if (text == "space" || text == " ") {
    separator = ' ';
    return true;
  }
  if (text.size() != 1) return false;
  const char c = text[0];
  if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == '"' ||
      static_cast<unsigned char>(c) >= 0x80 || c < ' ')
    return false;
  separator = c;
  return true;
}

bool curve_parse_columns(std::string_view text, int& x_column, int& y_column) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  long parsed[2] = {0, 0};
  if (!count_of(text.substr(0, comma), parsed[0]) || !count_of(text.substr(comma + 1), parsed[1]) ||
      parsed[0] > 1000 || parsed[1] > 1000 || parsed[0] == parsed[1])
    return false;
  x_column = static_cast<int>(parsed[0]);
  y_column = static_cast<int>(parsed[1]);
  return true;
}

bool curve_reads_x_alike(const curve_reader& a, const curve_reader& b) {
  return a.layout.separator == b.layout.separator &&
         a.layout.decimal_comma == b.layout.decimal_comma && a.x_shift == b.x_shift;
}
