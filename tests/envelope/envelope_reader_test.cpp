// The reader's three ways to a data row (plain rows straight from the
// buffer, common rows in one pass, the general cell splitter) give the same
// rows and the same refusals, whatever the read size: every fixture is read
// through the general splitter alone, then as the merge reads it, with read
// sizes that put row, CR LF and field boundaries at every place in the
// buffer; the layouts of blocks and sections and the user's options too.
// Layout detection and the command are tested in envelope_e2e.py.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_plain.h"
#include "curves/curve_reader.h"

namespace {

namespace fs = std::filesystem;

// What a reader gave: every row, then how it stopped.
struct Reading {
  std::vector<std::string> rows;  // "line|X text|Y text|X bits|Y bits"
  std::string error;
  long error_line = 0;
  bool operator==(const Reading&) const = default;
  // The rows as "line|X text|Y text", without the values' bits.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const std::string& row : rows)
      out.push_back(row.substr(0, row.rfind('|', row.rfind('|') - 1)));
    return out;
  }
};

std::string row_text(const curve_row& row) {
  return std::to_string(row.line) + "|" + std::string(row.x_text) + "|" + std::string(row.y_text) +
         "|" + std::to_string(std::bit_cast<uint64_t>(row.x)) + "|" +
         std::to_string(std::bit_cast<uint64_t>(curve_row_y(row)));
}

class EnvelopeReader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("envelope-reader-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Reads `path` whole; `general` sends every row through the splitter,
  // else rows are taken as the merge takes them (plain first). `same_x` is
  // read alongside in lockstep and lends its rows as the X to compare.
  static Reading read(const std::string& path, int trace, bool general, size_t chunk_bytes,
                      const std::string* same_x = nullptr, const curve_read_options& options = {}) {
    Reading got;
    curve_reader r, other;
    r.chunk_bytes = other.chunk_bytes = chunk_bytes;
    r.options = other.options = options;
    r.general_only = general;
    if (!curve_reader_open(r, path, trace)) {
      got.error = r.error;
      got.error_line = r.error_line;
      return got;
    }
    const bool lend =
        same_x && curve_reader_open(other, *same_x, trace) && curve_reads_x_alike(r, other);
    curve_row row, lent;
    for (;;) {
      const curve_row* hint = lend && curve_next(other, lent) ? &lent : nullptr;
      if (!(!general && envelope_next_plain(r, row, hint)) && !curve_next(r, row, hint)) break;
      got.rows.push_back(row_text(row));
    }
    got.error = r.error;
    got.error_line = r.error_line;
    return got;
  }

  // The fixture gives the same reading through the general splitter, and
  // as the merge reads it with each read size, alone and beside `same_x`.
  void expect_paths_agree(const std::string& name, const std::string& bytes, int trace = 1,
                          const std::string& same_x_bytes = "",
                          const curve_read_options& options = {}) {
    const std::string path = write(name, bytes);
    const std::string other = write("other-" + name, same_x_bytes.empty() ? bytes : same_x_bytes);
    const Reading want = read(path, trace, true, size_t(64) << 10, nullptr, options);
    for (size_t chunk : {1, 2, 3, 5, 8, 13, 16, 31, 97, 100, 128, 257, 1000, 4096, 65536}) {
      EXPECT_EQ(read(path, trace, false, chunk, nullptr, options), want)
          << name << ", read size " << chunk;
      EXPECT_EQ(read(path, trace, false, chunk, &other, options), want)
          << name << " beside another file, read size " << chunk;
      if (HasFailure()) return;
    }
  }

  fs::path dir_;
};

// Rows of every kind the paths tell apart, repeated so that plain rows run
// well past a read size and each row starts at many buffer offsets.
std::string repeated(std::string_view rows, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += rows;
  return s;
}

TEST_F(EnvelopeReader, PathsAgreeOnEveryLayoutAndReadSize) {
  struct Case {
    const char* name;
    std::string bytes;
    int trace;
  };
  const Case cases[] = {
      // plain rows in each line end, and a last line without one
      {"lf", "Freq,Amp\n" + repeated("1,2\n1,-2.5\n1,0.125\n1,7.\n1,.5\n1,+3\n", 40) + "2,9", 1},
      {"crlf", repeated("30000000,-52.45\r\n30000000,-52.5\r\n", 60) + "30000001,1\r\n", 1},
      {"cr", repeated("1;2,5\r1;-0,25\r", 60) + "2;3", 1},
      // numbers at the edges of the one-word and two-word reads
      {"digits",
       repeated("1234567,1234567\n12345678,12345678\n123456789,1.23456789\n"
                "123456789012345,-12345678901234.5\n1234567.8,0.00000001\n",
                30) +
           "123456789012345,1\n",
       1},
      // not plain: 16 digits, exponents, padding, more columns, units
      {"mixed",
       repeated("5,1234567890123456\n5,1e1\n5 , 2\n  5,3\n5,4 \n5,6,7\n5,8;\n", 30) + "6,0\n", 1},
      {"columns", repeated("1,2,3\n1,4,5,6\n", 50), 2},
      {"units", "Freq,,Amp,,\n" + repeated("500000000,Hz,-52.45,dBm,\n", 50), 1},
      {"blanks", repeated("  30.0   12.0 \n30 1\n30\t2\n", 50), 1},
      {"labelled", "TRACE 1:\n" + repeated("1;2,5;\n", 50) + "TRACE 2:\n1;3\n", 1},
      {"labelled 2", "TRACE 1:\n" + repeated("1;2,5;\n", 50) + "TRACE 2:\n1;3\n1;4\n", 2},
      {"long field", repeated("1,2\n", 30) + "1," + std::string(300, '7') + "\n1,2\n", 1},
      // refusals late in the file, after many plain rows
      {"x falls", repeated("10,1\n", 50) + "9,1\n10,1\n", 1},
      {"x falls by a little", repeated("1.5,1\n", 50) + "1.4999999,1\n", 1},
      {"nan", repeated("10,1\n", 50) + "10,nan\n", 1},
      {"text", repeated("10,1\n", 50) + "10,1x\n", 1},
      {"end of data", repeated("10,1\n", 50) + "End of data\n", 1},
      {"no trace 2", repeated("10,1,2\n", 50) + "10,1\n", 2},
  };
  for (const Case& c : cases) expect_paths_agree(c.name, c.bytes, c.trace);
}

// The layouts whose data sit among other blocks: a bench analyser's rows
// between a key,value header and blank traces' blocks (the data end with
// the points stated or at the next block), files in [sections] whose
// results tables start with numbers, level first or frequency first, LF
// and CR LF mixed; and rows read by the user's options.
std::string bench(int rows, int points, const std::string& row) {
  return "Model,Bench\r\nY Axis Unit,dBm\r\nNumber of Points," + std::to_string(points) +
         "\r\nTrace Name,Trace A\r\nTrace Detector,Pos Peak\r\nTrace Data\r\n" +
         repeated(row, rows) + "Trace Name,Trace B\r\nTrace Type,Blank\r\n";
}

std::string sections(const std::string& rows_1, const std::string& rows_2, bool level_first) {
  const std::string head = level_first ? ",,dBuVPerMeter,Max Hold\r\nXStart,30\n" : "\nXUnits,Hz\n";
  return "[Global Parameters]\nDevice,RTA\r\n[Results]\n1,45,33.5,40\r\n2,61,29,40\n"
         "[Traces]\r\n[Trace]\nTrace 1" +
         head + rows_1 + "[Trace]\r\nTrace 2" + head + rows_2 + "[Markers]\n1,30,2\n";
}

TEST_F(EnvelopeReader, PathsAgreeOnBlocksSectionsAndTheUsersWord) {
  curve_read_options none;
  curve_read_options level_first;  // --skip 2 --columns 2,1
  level_first.skip = 2;
  level_first.x_column = 2;
  level_first.y_column = 1;
  curve_read_options bar;  // --sep '|' --decimal-comma
  bar.separator = '|';
  bar.decimal_comma = true;
  curve_read_options columns;  // --columns 1,3
  columns.x_column = 1;
  columns.y_column = 3;
  struct Case {
    const char* name;
    std::string bytes;
    int trace;
    curve_read_options options;
  };
  const std::string lf_crlf = "30,-80.25\r\n30,-80.5\n";
  const Case cases[] = {
      {"bench", bench(60, 120, lf_crlf), 1, none},
      {"bench without points",
       "Trace Name,A\nTrace Data\n" + repeated("30,1\n", 80) + "Trace Name,B\nTrace Type,Blank\n",
       1, none},
      {"bench with a row more", bench(61, 121, lf_crlf) + "", 1, none},
      {"bench with a row fewer", bench(59, 120, lf_crlf), 1, none},
      {"bench, a row after the points", bench(60, 119, lf_crlf), 1, none},
      {"level first", sections(repeated("20.5,30\r\n21,30\n", 40), repeated("50,30\n", 9), true), 1,
       none},
      {"level first, trace 2",
       sections(repeated("20.5,30\r\n21,30\n", 40), repeated("50,30\n", 9), true), 2, none},
      {"frequency first",
       sections(repeated("30,20.5\r\n30,21\n", 40), repeated("30,5\n", 9), false), 1, none},
      {"frequency first, trace 2",
       sections(repeated("30,20.5\r\n30,21\n", 40), repeated("30,5\n", 9), false), 2, none},
      {"--skip --columns", "Results\n1,45,33\n" + repeated("-3.5,30\r\n2,30\n", 50), 1,
       level_first},
      {"--skip --columns, a refusal late",
       "Results\n1,45,33\n" + repeated("-3.5,30\r\n2,30\n", 50) + "2,x\n", 1, level_first},
      {"--sep --decimal-comma", repeated("30|1,5\n30|-2\r\n", 50), 1, bar},
      {"--columns with empty cells", repeated("30,,1,9\n30,,2\n", 50), 1, columns},
      {"--columns after a header", "Title,2,\nx,,y\n" + repeated("30,,1,9\n30,,2\n", 50), 1,
       columns},
      {"--columns, a row short of a column", repeated("30,,1,9\n", 50) + "30,2\n", 1, columns},
  };
  for (const Case& c : cases) expect_paths_agree(c.name, c.bytes, c.trace, "", c.options);
}

// Rows and refusals of the new layouts, stated by hand for every read size.
TEST_F(EnvelopeReader, BlocksAndSectionsByHand) {
  struct Case {
    const char* name;
    std::string bytes;
    int trace;
    std::vector<std::string> rows;  // "line|X text|Y text"
    std::string error;
  };
  const Case cases[] = {
      {"bench: the points end the data",
       bench(2, 2, "30,-80.25\r\n"),
       1,
       {"7|30|-80.25", "8|30|-80.25"},
       ""},
      {"bench: the next block ends the data", bench(2, 0, "30,1\n"), 1, {"7|30|1", "8|30|1"}, ""},
      {"bench: a row more than stated",
       bench(3, 2, "30,1\n"),
       1,
       {"7|30|1", "8|30|1"},
       "line 9: a data row after the 2 points that line 3 states"},
      {"bench: a row fewer than stated",
       bench(1, 2, "30,1\n"),
       1,
       {"7|30|1"},
       "line 8: the trace ends after 1 rows, but line 3 states 2 points"},
      {"level first, results table not data",
       sections("20.5,30\r\n21,40\n", "50,30\n", true),
       1,
       {"10|30|20.5", "11|40|21"},
       ""},
      {"level first, trace 2",
       sections("20.5,30\r\n21,40\n", "50,30\n", true),
       2,
       {"15|30|50"},
       ""},
      {"frequency first, trace 2",
       sections("30,20.5\n", "30,5\r\n40,6\n", false),
       2,
       {"14|30|5", "15|40|6"},
       ""},
      {"text after the data with no block",
       "1,2\n3,4\nEnd\n",
       1,
       {"1|1|2", "2|3|4"},
       "line 3: no number where X should be: \"End\" (the data was taken to start at line 1, the "
       "first line that begins with numbers; --skip N gives the lines before the data, --columns "
       "X,Y the columns of X and Y)"},
  };
  for (const Case& c : cases) {
    const std::string path = write("by-hand.csv", c.bytes);
    for (size_t chunk : {1, 2, 3, 7, 100, 65536})
      for (bool general : {true, false}) {
        const Reading got = read(path, c.trace, general, chunk);
        EXPECT_EQ(got.texts(), c.rows) << c.name << ", read size " << chunk;
        EXPECT_EQ(got.error, c.error) << c.name << ", read size " << chunk;
      }
  }
}

// A CR as the file's last byte ends its last line, whether it is the only
// line end of the file or the CR of a CR LF cut short; a number beyond a
// double's range in the first row makes it a refused data row, never a
// header line. Stated rows and refusals, for every read size.
TEST_F(EnvelopeReader, FileEndsAndFirstRowsByHand) {
  struct Case {
    const char* name;
    std::string bytes;
    int trace;
    std::vector<std::string> rows;  // "line|X text|Y text"
    std::string error;
    long error_line;
  };
  const Case cases[] = {
      // a final CR
      {"one line ending in CR", "1,2\r", 1, {"1|1|2"}, "", 0},
      {"two lines in CR", "1,2\r3,4\r", 1, {"1|1|2", "2|3|4"}, "", 0},
      {"CR LF cut after its CR", "x,y\r\n1,2\r\n3,4\r", 1, {"2|1|2", "3|3|4"}, "", 0},
      {"LF then a final CR", "1,2\n3,4\r", 1, {"1|1|2", "2|3|4"}, "", 0},
      {"a lone CR", "\r", 1, {}, "line 1: no data rows", 1},
      // numbers beyond a double's range in the first row and later
      {"first Y beyond range",
       "1,1e400\n2,1\n",
       1,
       {},
       "line 1: Y is beyond a double's range: \"1e400\"",
       1},
      {"first X beyond range",
       "1e400,1\n2,1\n",
       1,
       {},
       "line 1: X is beyond a double's range: \"1e400\"",
       1},
      {"first Y beyond range after a header",
       "Freq,Amp\n1,-1e-400\n",
       1,
       {},
       "line 2: Y is beyond a double's range: \"-1e-400\"",
       2},
      {"second Y beyond range",
       "1,1\n2,1e400\n",
       1,
       {"1|1|1"},
       "line 2: Y is beyond a double's range: \"1e400\"",
       2},
      {"beyond range in trace 1's column", "1,1e400,5\n2,1,6\n", 2, {"1|1|5", "2|2|6"}, "", 0},
  };
  for (const Case& c : cases) {
    const std::string path = write("by-hand.csv", c.bytes);
    for (size_t chunk : {1, 2, 3, 4, 5, 8, 100, 65536})
      for (bool general : {true, false}) {
        const Reading got = read(path, c.trace, general, chunk);
        EXPECT_EQ(got.texts(), c.rows)
            << c.name << ", read size " << chunk << (general ? ", general" : "");
        EXPECT_EQ(got.error, c.error) << c.name << ", read size " << chunk;
        EXPECT_EQ(got.error_line, c.error_line) << c.name << ", read size " << chunk;
      }
    expect_paths_agree(c.name, c.bytes, c.trace);
  }
}

// Rows drawn from a fixed seed: numbers of 1 to 17 digits with the point
// anywhere, signs, CR LF or LF, now and then a row the plain reader leaves
// to the others.
TEST_F(EnvelopeReader, PathsAgreeOnGeneratedRows) {
  std::mt19937 rng(1801);
  auto number = [&](bool sign) {
    std::string s;
    if (sign && rng() % 3 == 0) s += rng() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(rng() % 17);
    const int point = static_cast<int>(rng() % (digits + 2));  // digits + 1: none
    for (int i = 0; i < digits; ++i) {
      if (i == point) s += '.';
      s += static_cast<char>('0' + rng() % 10);
    }
    if (point == digits) s += '.';
    return s;
  };
  std::string bytes;
  for (int row = 0; row < 2000; ++row) {
    const std::string x = std::to_string(row) + (rng() % 4 == 0 ? "." + number(false) : "");
    bytes += x + (rng() % 40 == 0 ? " ," : ",") + number(true);
    if (rng() % 30 == 0) bytes += ",extra";
    bytes += rng() % 2 ? "\r\n" : "\n";
  }
  expect_paths_agree("generated", bytes);
}

// The X lent by another file is taken only where the X cell is the very
// same text; a file whose X differs (or reads X otherwise) reads as alone.
TEST_F(EnvelopeReader, LentXOnlyForTheSameText) {
  const std::string rows = repeated("30,1\n40,2\n50,3\n", 40);
  expect_paths_agree("same", rows, 1, rows);
  expect_paths_agree("longer x", rows, 1, repeated("30,1\n400,2\n50,3\n", 40));
  expect_paths_agree("x with a point", rows, 1, repeated("30.,1\n40,2\n50.0,3\n", 40));
  expect_paths_agree("x past eight bytes", repeated("1000000001,1\n1000000002,2\n", 40), 1,
                     repeated("1000000001,1\n1000000003,2\n", 40));
  expect_paths_agree("prefix x", repeated("3005,1\n4005,2\n", 40), 1, repeated("30,1\n40,2\n", 40));
  // X cells the plain reader leaves to the others, lent all the same
  std::string exponents;
  for (int i = 1; i <= 60; ++i) exponents += std::to_string(i) + "e1,1\n";
  expect_paths_agree("x with an exponent", exponents, 1, exponents);
  // ';' with decimal commas against ',': "30,5" is not the same cell
  expect_paths_agree("decimal comma", repeated("30;5\n", 40), 1, repeated("30,5\n", 40));
}

}  // namespace
