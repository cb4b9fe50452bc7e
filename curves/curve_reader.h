// One curve file read row by row, in whatever common layout it is written:
// header lines and key;value metadata before the data, separators ',' ';'
// tab or blanks (a trailing one allowed), decimal commas beside ';' or tab,
// unit cells and padding blanks inside data rows, several traces as extra
// Y columns or as blocks ("TRACE n:" alone in its line, a "Trace Name,..."
// line, or a named trace such as "Trace 1" or "Scan1" in a [Traces]
// section), files in [sections] whose data are only those of a trace
// section, the level written before the frequency, LF, CR LF or CR line
// ends, a UTF-8 byte order mark. The layout is found from the file alone,
// or set in part by the user (curve_read_options).
//
// A trace ends at the end of the file, after the number of points its
// header states (a row more is refused, as is a trace with fewer), or at a
// line that starts a new block or section; other text after the data is
// refused.
//
// Memory is one buffer that holds at least the longest line; it does not
// grow with the number of rows. Data rows are read in three ways, each
// giving the same row: the plainest ("X,Y" and the line end) straight from
// the buffer, common ones (padding, more columns) in one pass, and any
// other through the general cell splitter.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal_scan.h"

// The user's word on a file, where the reader cannot guess: where the data
// start, which columns hold X and Y, the separator, the decimal point, and
// units for a file that states none. Any of separator, decimal comma or
// columns sends every row through the general splitter.
struct curve_read_options {
  long skip = -1;    // --skip N: the lines before the data; -1: found
  int x_column = 0;  // --columns X,Y, from 1; 0: found
  int y_column = 0;
  char separator = 0;          // --sep: ',', ';', '\t' or ' ' (blanks); 0: found
  bool decimal_comma = false;  // --decimal-comma: ',' is the decimal point
  std::string x_unit;          // --x-unit: X's unit where the file states none
  std::string y_unit;          // --y-unit: Y's unit likewise
};

// What the reader found (for --verbose and the unit checks).
struct curve_layout {
  char separator = ',';         // ',', ';', '\t', or ' ' for blanks
  bool decimal_comma = false;   // ',' may be the decimal point (separator ';' or tab)
  bool comma_written = false;   // the first data row writes one (--verbose says "decimal comma")
  bool bom = false;             // the file starts with a UTF-8 byte order mark
  const char* line_end = "LF";  // "LF", "CR LF" or "CR"
  long header_lines = 0;        // lines before the first data row read
  bool labelled = false;        // traces are blocks labelled "TRACE n:"
  std::string labels;           // the labels met, "1, 2" (blocks only)
  int y_columns = 0;            // Y columns in the first data row
  bool unit_cells = false;      // data rows carry unit cells
  std::string x_unit;           // "" when the file does not state it
  int x_decades = 0;            // x_unit's power of ten against Hz
  std::string y_unit;           // "" when the file does not state it
  long y_unit_line = 0;         // the line that states y_unit
  bool x_unit_given = false;    // x_unit is the user's (--x-unit), not the file's
  bool y_unit_given = false;
  int x_column = 0;          // X's column in the first data row, from 1
  int y_column = 0;          // the trace's Y column there
  bool by_columns = false;   // rows are split by column number (level first, --columns)
  bool sections = false;     // the file is in [sections]; data only in a trace section
  std::string section;       // the section of the data ("" without sections)
  std::string trace_name;    // the name of the block read ("Trace A"), "" where numbered
  long points = 0;           // rows of the trace its header states; 0: not stated
  long points_line = 0;      // the line that states them
  std::string detector;      // the trace's detector as stated ("Pos Peak"), or ""
  std::string polarisation;  // the antenna's polarisation as stated ("Vertical"), or ""
  std::string start;         // why the data was taken to start where it does
  // Block state while the header is read.
  bool has_x_start = false;  // an "XStart" line gave x_start
  double x_start = 0;        // the first X the block states
  int title_order = 0;       // 1: a trace title gives X's unit first, 2: Y's first
};

// Bytes readable from the start of any text of a row, its own and what
// follows in the buffer (so that it may be copied in fixed-size moves).
constexpr size_t curve_text_slack = 16;

// A data row of the trace read. The texts point into the reader's buffer and
// hold until the next read.
struct curve_row {
  std::string_view x_text;  // as written, trimmed (may hold a decimal comma)
  std::string_view y_text;
  double x = 0;  // X in the unit the merge asked for (curve_reader::x_shift)
  double y = 0;  // unset while y_pending (curve_row_y)
  // A plain row read in lockstep keeps Y as written until a value is
  // needed: two such Y with as many decimals compare as integers.
  decimal_number y_decimal;
  bool y_pending = false;  // y not computed: y_decimal holds Y
  long line = 0;           // line number in the file, from 1
};

struct curve_reader {
  std::string path;  // as named on the command line
  int trace = 1;     // the trace to read: block label, else Y column
  int x_shift = 0;   // decades added to every X (unit conversion)
  curve_layout layout;
  std::string error;  // why reading stopped: "line N: ..."
  long error_line = 0;
  curve_read_options options;              // the user's word, set before curve_reader_open
  size_t chunk_bytes = size_t(128) << 10;  // bytes read at a time (tests set it small)
  bool general_only = false;               // tests: every data row through the general splitter

  // Internal state: only the reader's own functions change it; plain rows
  // are read from bytes it lends (curve_lend, curve_take_back).
  std::FILE* file = nullptr;
  std::vector<char> buffer;  // bytes read, then curve_text_slack never filled
  size_t at = 0, end = 0;    // unread bytes are buffer[at, end)
  bool file_ended = false;
  char line_break = 0;       // '\n' (LF or CR LF) or '\r' once known
  long line = 0;             // lines read so far
  std::string_view pending;  // the first data row, held until read
  bool has_pending = false;
  bool done = false;  // the trace has ended
  bool any_row = false;
  double last_x = 0;
  bool plain = false;    // the trace is the first Y column: plain rows apply
  bool fast = true;      // common rows may be read in one pass (no option changes cells)
  long rows_read = 0;    // data rows of the trace given so far
  int named_blocks = 0;  // named trace blocks met (their labels count from 1)
  curve_reader() = default;
  curve_reader(const curve_reader&) = delete;
  curve_reader& operator=(const curve_reader&) = delete;
  ~curve_reader();
};

// Opens the file and reads up to its first data row of the trace asked for,
// which fixes the layout. False with `error` set when the file cannot be
// read, has no data rows, or lacks the trace.
bool curve_reader_open(curve_reader& reader, const std::string& path, int trace);

// The next row of the trace. False at its end (`error` empty) or on a
// refusal (`error` set): a row with no number where X or Y should be, NaN,
// an X below the one before, a row lacking the trace's column.
// `same_x`, a row of another file read with the same separator, decimal
// point and X shift (curve_reads_x_alike), spares reading X again where
// this row's X cell has the very same text; the row is the same either way.
bool curve_next(curve_reader& reader, curve_row& row, const curve_row* same_x = nullptr);

// ---- Plain rows read from bytes the reader lends ----
//
// The plainest rows (curve_plain.h) are read straight from the reader's
// buffer, by its next plain row and by the envelope's plain runs. The
// reader lends them its unread bytes; they read rows from the loan without
// touching the reader, and give back where the next row starts, how many
// rows they read and the last X, from which the reader moves its cursor.

struct curve_loan {
  const char* at = nullptr;   // where the next row starts
  const char* end = nullptr;  // the end of the bytes read (curve_text_slack more readable)
  char line_break = '\n';     // '\n' (LF or CR LF) or '\r'
  double last_x = 0;          // X of the row before: a row's X must not fall below it
};

// Lends the unread bytes where plain rows may be read now: the trace goes
// on, no row is held back, the line break is known, and at least `room`
// bytes are read ahead. False (nothing lent) otherwise.
inline bool curve_lend(const curve_reader& r, size_t room, curve_loan& loan) {
  if (r.has_pending || r.done || !r.line_break || r.end - r.at < room) return false;
  const char* const base = r.buffer.data();
  loan = {base + r.at, base + r.end, r.line_break, r.last_x};
  return true;
}

// Takes back a loan from which `rows` rows were read: the next row starts
// at `next` (in the loan), and the last of them had X `last_x`.
inline void curve_take_back(curve_reader& r, const char* next, long rows, double last_x) {
  r.at = static_cast<size_t>(next - r.buffer.data());
  r.line += rows;
  r.last_x = last_x;
}

// Whether two readers turn the same X text into the same value.
bool curve_reads_x_alike(const curve_reader& a, const curve_reader& b);

// One line describing the layout, for --verbose.
std::string curve_describe(const curve_reader& reader);

// The options that read the file's rows of the trace the same way
// ("--skip 3 --columns 1,2 --sep , --x-unit Hz"), for --verbose.
std::string curve_same_options(const curve_reader& reader);

// Parses --sep's value: one character, "tab" or "space"; false for others.
bool curve_parse_separator(std::string_view text, char& separator);

// Parses --columns' value "X,Y" (whole numbers from 1, not equal).
bool curve_parse_columns(std::string_view text, int& x_column, int& y_column);
