// Sections: lines from the buffer; cells of a line; header lines (labels,
// metadata, units); data rows; the reader's operations.
#include "envelope/envelope_reader.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "envelope/envelope_number.h"
#include "envelope/envelope_plain.h"
#include "envelope/envelope_unit.h"

namespace {

std::string line_message(long line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + text;
}

bool fail(envelope_reader& r, long line, const std::string& text) {
  r.error = line_message(line, text);
  r.error_line = line;
  r.done = true;
  return false;
}

// ---- Lines from the buffer ----

// Reads more of the file behind the unread bytes; false when nothing more.
bool refill(envelope_reader& r) {
  if (r.file_ended) return false;
  if (r.at > 0) {
    std::memmove(r.buffer.data(), r.buffer.data() + r.at, r.end - r.at);
    r.end -= r.at;
    r.at = 0;
  }
  size_t room = r.buffer.size() - envelope_text_slack;
  if (r.end == room) {  // a line longer than the buffer
    room *= 2;
    r.buffer.resize(room + envelope_text_slack);
  }
  size_t got = std::fread(r.buffer.data() + r.end, 1, room - r.end, r.file);
  r.end += got;
  if (got == 0) r.file_ended = true;
  return got > 0;
}

// The next line without its line end; false at the end of the file.
bool next_line(envelope_reader& r, std::string_view& line) {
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
  return envelope_x_unit(cell, decades) || envelope_y_unit(cell, name);
}

// ---- Header lines: labels, metadata, units ----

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

void set_x_unit(envelope_layout& layout, std::string_view word, int decades) {
  layout.x_unit = std::string(word);
  layout.x_decades = decades;
}

// Units a header line states: "x-Unit;Hz;" / "y-Unit;dBm;" metadata, or
// bracketed units in column titles ("Frequency [MHz];Level [dBµV]"), the
// first frequency unit for X and the trace's level unit (the first one
// where the line has fewer) for Y.
void read_header_units(envelope_reader& r, std::string_view line) {
  envelope_layout& layout = r.layout;
  int decades = 0;
  std::string name;
  char sep = separator_of(line);
  std::string_view rest = line, key_cell, value;
  if (next_filled_cell(rest, sep, key_cell) && next_filled_cell(rest, sep, value)) {
    std::string key = key_of(key_cell);
    if ((key == "xunit" || key == "xaxisunit" || key == "frequnit" || key == "frequencyunit") &&
        envelope_x_unit(value, decades)) {
      set_x_unit(layout, value, decades);
      return;
    }
    if ((key == "yunit" || key == "yaxisunit" || key == "levelunit" || key == "amplitudeunit" ||
         key == "unit") &&
        envelope_y_unit(value, name)) {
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
    if (!x_seen && envelope_x_unit(word, decades)) {
      set_x_unit(layout, word, decades);
      x_seen = true;
    } else if (envelope_y_unit(word, name)) {
      ++y_seen;
      if (y_seen == 1 || (!layout.labelled && y_seen == r.trace)) {
        layout.y_unit = name;
        layout.y_unit_line = r.line;
      }
    }
    i = e;
  }
}

// ---- Data rows ----

enum class row_kind { data, not_data, refused };

// Splits a data row: X, then Y of the trace's column (the first column in a
// labelled block). `first` also records unit cells and counts the columns.
// A line whose first cell is not a number is not_data; in the header,
// neither is one whose second cell is neither a number nor a unit. A
// number beyond a double's range is a number here, refused where it is X
// or the trace's Y.
row_kind split_row(envelope_reader& r, std::string_view line, bool in_header, bool first,
                   envelope_row& row) {
  envelope_layout& layout = r.layout;
  const char sep = in_header ? separator_of(line) : layout.separator;
  const bool comma = sep == ';' || sep == '\t';
  std::string_view rest = line, cell;
  if (!next_filled_cell(rest, sep, cell)) return row_kind::not_data;
  double value = 0;
  envelope_scan scan = envelope_scan_number(cell, comma, r.x_shift, value);
  if (scan == envelope_scan::not_number) {
    if (in_header) return row_kind::not_data;
    return fail(r, r.line, "no number where X should be: \"" + std::string(cell) + "\""),
           row_kind::refused;
  }
  if (in_header) {
    std::string_view probe = rest, second;
    double ignored = 0;
    if (!next_filled_cell(probe, sep, second) ||
        (envelope_scan_number(second, comma, 0, ignored) == envelope_scan::not_number &&
         !is_unit_word(second)))
      return row_kind::not_data;
    layout.separator = sep;
    layout.decimal_comma = comma;
  }
  if (scan == envelope_scan::nan) return fail(r, r.line, "X is NaN"), row_kind::refused;
  if (scan == envelope_scan::out_of_range)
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
    envelope_scan ys = envelope_scan_number(cell, comma, 0, y);
    if (ys != envelope_scan::not_number) {
      ++columns;
      after_y = false;
      if (columns == want) {
        if (ys == envelope_scan::nan) return fail(r, r.line, "Y is NaN"), row_kind::refused;
        if (ys == envelope_scan::out_of_range)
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
      if (columns == 0 && envelope_x_unit(cell, decades)) {
        layout.unit_cells = true;
        set_x_unit(layout, cell, decades);
        continue;
      }
      if (envelope_y_unit(cell, name)) {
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

// The run of digits at p, appended to `digits` and counted in `count`;
// returns where it stops. Eight bytes at a time where eight are left and
// the machine is little-endian; `digits` is worthless once `count` passes
// 19, which the callers refuse.
const char* scan_digits(const char* p, const char* const end, uint64_t& digits, int& count) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t x = word ^ 0x3030303030303030;  // digits now 0..9, nothing else is
      const uint64_t not_digit =
          (((x & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | x) & 0x8080808080808080;
      if (not_digit == 0) {
        digits = digits * envelope_integer_powers[8] + envelope_eight_digits(x);
        count += 8;
        p += 8;
        if (count > 15) return p;
        continue;
      }
      const int k = std::countr_zero(not_digit) >> 3;
      if (k > 0) {
        digits = digits * envelope_integer_powers[k] + envelope_eight_digits(x << (64 - 8 * k));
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
const char* fast_row(const envelope_reader& r, const char* p, const char* const end, bool to_break,
                     envelope_row& row) {
  const char sep = r.layout.separator;
  const char point = r.layout.decimal_comma ? ',' : '.';
  const int want = r.layout.labelled ? 1 : r.trace;
  const char brk = to_break ? r.line_break : 0;
  const bool tab_is_blank = sep != '\t';
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
    const int scale = (cell == 0 ? r.x_shift : 0) - fraction;
    if (scale < -22 || scale > 22) return nullptr;
    double v = static_cast<double>(digits);
    v = scale >= 0 ? v * powers[scale] : v / powers[-scale];
    if (negative) v = -v;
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
bool fast_buffered_row(envelope_reader& r, const envelope_row* same_x, envelope_row& row) {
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
bool check_rising(envelope_reader& r, const envelope_row& row) {
  if (r.any_row && row.x < r.last_x)
    return fail(r, row.line, "X falls: " + std::string(row.x_text) + " after a larger X");
  r.any_row = true;
  r.last_x = row.x;
  return true;
}

// Whether rows may be taken as plain rows (envelope_plain.h): the trace is
// the first Y column, the line end is known, and the machine puts a word's
// first byte lowest, as they are read a word at a time.
bool plain_rows_apply(const envelope_reader& r, int trace) {
  return !r.general_only && r.line_break != 0 && (r.layout.labelled || trace == 1) &&
         std::endian::native == std::endian::little;
}

}  // namespace

// ---- The reader's operations ----

envelope_reader::~envelope_reader() {
  if (file) std::fclose(file);
}

bool envelope_open(envelope_reader& r, const std::string& path, int trace) {
  r.path = path;
  r.trace = trace;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) {
    r.error = "cannot be opened";
    return false;
  }
  std::setvbuf(r.file, nullptr, _IONBF, 0);  // reads go straight into the buffer
  r.buffer.resize(std::max<size_t>(r.chunk_bytes, 1) + envelope_text_slack);
  if (!refill(r) && std::ferror(r.file)) return r.error = "cannot be read", false;
  if (r.end - r.at >= 3 && std::memcmp(r.buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
    r.layout.bom = true;
    r.at = 3;
  }
  std::string_view line;
  envelope_layout file_units;  // units stated before the first label
  int block = 0;               // label of the block being read; 0 before any
  bool skipping = false;       // inside a block of another trace
  bool trace_seen = false;     // the block of the trace asked for has begun
  while (next_line(r, line)) {
    int label = 0;
    if (label_of(line, label)) {
      if (!r.layout.labelled) file_units = r.layout;
      r.layout.labelled = true;
      if (!r.layout.labels.empty()) r.layout.labels += ", ";
      r.layout.labels += std::to_string(label);
      r.layout.x_unit = file_units.x_unit;
      r.layout.x_decades = file_units.x_decades;
      r.layout.y_unit = file_units.y_unit;
      r.layout.y_unit_line = file_units.y_unit_line;
      block = label;
      skipping = false;
      if (label == trace) trace_seen = true;
      continue;
    }
    if (skipping) continue;
    envelope_row row;
    row_kind kind = split_row(r, line, true, true, row);
    if (kind == row_kind::refused) return false;
    if (kind == row_kind::not_data) {
      read_header_units(r, line);
      continue;
    }
    if (r.layout.labelled && block != trace) {
      skipping = true;
      continue;
    }
    r.layout.header_lines = r.line - 1;
    r.plain = plain_rows_apply(r, trace);
    r.pending = line;
    r.has_pending = true;
    return true;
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

bool envelope_next(envelope_reader& r, envelope_row& row, const envelope_row* same_x) {
  row.y_pending = false;
  if (r.done) return false;
  if (r.has_pending) {
    r.has_pending = false;
    const long line_now = r.line;
    r.line = r.layout.header_lines + 1;  // messages name the row's own line
    row_kind kind = split_row(r, r.pending, false, false, row);
    r.line = line_now;
    if (kind != row_kind::data) return false;
    return check_rising(r, row);
  }
  if (!r.general_only && fast_buffered_row(r, same_x, row)) return check_rising(r, row);
  std::string_view line;
  while (next_line(r, line)) {
    if (!r.general_only && fast_row(r, line.data(), line.data() + line.size(), false, row)) {
      row.line = r.line;
      return check_rising(r, row);
    }
    row_kind kind = split_row(r, line, false, false, row);
    if (kind == row_kind::data) return check_rising(r, row);
    if (kind == row_kind::refused) {
      int label = 0;
      if (r.layout.labelled && label_of(line, label)) {  // the next block: this trace has ended
        r.error.clear();
        r.done = true;
        return false;
      }
      return false;
    }
    if (!blank_line(line)) return fail(r, r.line, "no number where X should be");
  }
  if (std::ferror(r.file)) {
    r.error = "cannot be read";
    r.done = true;
    return false;
  }
  r.done = true;
  return false;
}

std::string envelope_describe(const envelope_reader& r) {
  const envelope_layout& l = r.layout;
  std::string s;
  const char* sep = l.separator == '\t' ? "tab" : l.separator == ' ' ? "blanks" : nullptr;
  s += "separator ";
  s += sep ? std::string(sep) : std::string("'") + l.separator + "'";
  if (l.decimal_comma) s += ", decimal comma";
  s += ", " + std::to_string(l.header_lines) + " header line" + (l.header_lines == 1 ? "" : "s");
  if (l.labelled)
    s += ", trace blocks " + l.labels + ", reading trace " + std::to_string(r.trace);
  else
    s += ", " + std::to_string(l.y_columns) + " Y column" + (l.y_columns == 1 ? "" : "s") +
         ", reading column " + std::to_string(r.trace);
  if (l.unit_cells) s += ", unit cells";
  s += ", X unit " + (l.x_unit.empty() ? std::string("not stated") : l.x_unit);
  s += ", Y unit " + (l.y_unit.empty() ? std::string("not stated") : l.y_unit);
  s += std::string(", ") + l.line_end + " line ends";
  if (l.bom) s += ", UTF-8 byte order mark";
  return s;
}

bool envelope_reads_x_alike(const envelope_reader& a, const envelope_reader& b) {
  return a.layout.separator == b.layout.separator &&
         a.layout.decimal_comma == b.layout.decimal_comma && a.x_shift == b.x_shift;
}
