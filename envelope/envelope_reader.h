// One curve file read row by row, in whatever common layout it is written:
// header lines and key;value metadata before the data, separators ',' ';'
// tab or blanks (a trailing one allowed), decimal commas beside ';' or tab,
// unit cells and padding blanks inside data rows, several traces as extra
// Y columns or as blocks labelled "TRACE n:", LF, CR LF or CR line ends, a
// UTF-8 byte order mark. The layout is found from the file alone.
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

#include "envelope/envelope_number.h"

// What the reader found (for --verbose and the unit checks).
struct envelope_layout {
  char separator = ',';         // ',', ';', '\t', or ' ' for blanks
  bool decimal_comma = false;   // ',' is the decimal point (separator ';' or tab)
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
};

// Bytes readable from the start of any text of a row, its own and what
// follows in the buffer (so that it may be copied in fixed-size moves).
constexpr size_t envelope_text_slack = 16;

// A data row of the trace read. The texts point into the reader's buffer and
// hold until the next read.
struct envelope_row {
  std::string_view x_text;  // as written, trimmed (may hold a decimal comma)
  std::string_view y_text;
  double x = 0;  // X in the unit the merge asked for (envelope_reader::x_shift)
  double y = 0;  // unset while y_pending (envelope_row_y)
  // A plain row read in lockstep keeps Y as written until a value is
  // needed: two such Y with as many decimals compare as integers.
  envelope_decimal y_decimal;
  bool y_pending = false;  // y not computed: y_decimal holds Y
  long line = 0;           // line number in the file, from 1
};

struct envelope_reader {
  std::string path;  // as named on the command line
  int trace = 1;     // the trace to read: block label, else Y column
  int x_shift = 0;   // decades added to every X (unit conversion)
  envelope_layout layout;
  std::string error;  // why reading stopped: "line N: ..."
  long error_line = 0;
  size_t chunk_bytes = size_t(128) << 10;  // bytes read at a time (tests set it small)
  bool general_only = false;               // tests: every data row through the general splitter

  // Internal state.
  std::FILE* file = nullptr;
  std::vector<char> buffer;  // bytes read, then envelope_text_slack never filled
  size_t at = 0, end = 0;    // unread bytes are buffer[at, end)
  bool file_ended = false;
  char line_break = 0;       // '\n' (LF or CR LF) or '\r' once known
  long line = 0;             // lines read so far
  std::string_view pending;  // the first data row, held until read
  bool has_pending = false;
  bool done = false;  // the trace has ended
  bool any_row = false;
  double last_x = 0;
  bool plain = false;  // the trace is the first Y column: plain rows apply
  envelope_reader() = default;
  envelope_reader(const envelope_reader&) = delete;
  envelope_reader& operator=(const envelope_reader&) = delete;
  ~envelope_reader();
};

// Opens the file and reads up to its first data row of the trace asked for,
// which fixes the layout. False with `error` set when the file cannot be
// read, has no data rows, or lacks the trace.
bool envelope_open(envelope_reader& reader, const std::string& path, int trace);

// The next row of the trace. False at its end (`error` empty) or on a
// refusal (`error` set): a row with no number where X or Y should be, NaN,
// an X below the one before, a row lacking the trace's column.
// `same_x`, a row of another file read with the same separator, decimal
// point and X shift (envelope_reads_x_alike), spares reading X again where
// this row's X cell has the very same text; the row is the same either way.
bool envelope_next(envelope_reader& reader, envelope_row& row,
                   const envelope_row* same_x = nullptr);

// Whether two readers turn the same X text into the same value.
bool envelope_reads_x_alike(const envelope_reader& a, const envelope_reader& b);

// One line describing the layout, for --verbose.
std::string envelope_describe(const envelope_reader& reader);
