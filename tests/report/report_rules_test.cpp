// The report judges by the merge's rules: the same texts, read by the
// merge's runtime (INPUT #, EOF, LTRIM$, RTRIM$, VAL) and by the report,
// give the same items, the same groups, the same rows and the same values.
// The report keeps an item reader of its own, over a text in memory, so
// that it checks the merge's INPUT # rather than repeating it; these tests
// hold the two to agree. Hand-picked tables first, then generated inputs
// from a fixed seed (the same every run).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "report/report_curve.h"
#include "report/report_items.h"
#include "report/report_list.h"
#include "report/report_number.h"
#include "runtime/control/error.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_table.h"
#include "runtime/strings/str_number.h"
#include "runtime/strings/str_ops.h"
#include "tests/files/files_fixture.h"

namespace {

constexpr int32_t input_mode = 3;
constexpr int max_items = 200;  // a bound on reads, far above any case

// What reading a text gives: each item, and EOF after it.
struct reading {
  std::vector<std::string> items;
  std::vector<bool> eof_after;
  bool operator==(const reading&) const = default;
};

std::string shown(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class report_rules : public files_fixture {
 protected:
  void open_input(const std::string& bytes) {
    file_close(1, 1);
    write_file("in.csv", bytes);
    ASSERT_EQ(open("in.csv", input_mode, 1), 0u);
  }

  // INPUT # item after item while EOF is false, as the merge reads.
  reading runtime_items(const std::string& bytes) {
    reading r;
    open_input(bytes);
    str_desc* item = string_var();
    while (file_eof(1) == 0 && static_cast<int>(r.items.size()) < max_items) {
      file_input_string(1, item);
      if (take_error() != 0) break;  // Input past end of file
      r.items.push_back(text_of(item));
      r.eof_after.push_back(file_eof(1) != 0);
    }
    return r;
  }

  static reading report_items_of(const std::string& bytes) {
    reading r;
    report_items items = report_items_over(bytes);
    std::string item;
    while (!report_items_at_end(items) && static_cast<int>(r.items.size()) < max_items) {
      if (!report_next_item(items, item)) break;
      r.items.push_back(item);
      r.eof_after.push_back(report_items_at_end(items));
    }
    return r;
  }

  // The merge's groups: while not EOF, four items, each trimmed; a read
  // past the end stops the run within its group.
  std::vector<std::vector<std::string>> runtime_groups(const std::string& bytes) {
    std::vector<std::vector<std::string>> groups;
    open_input(bytes);
    str_desc* item = string_var();
    while (file_eof(1) == 0 && static_cast<int>(groups.size()) < max_items) {
      groups.emplace_back();
      for (int i = 0; i < merge_curves_per_group; ++i) {
        file_input_string(1, item);
        if (take_error() != 0) return groups;
        groups.back().push_back(report_trim_spaces(text_of(item)));
      }
    }
    return groups;
  }

  static std::vector<std::vector<std::string>> report_groups(const std::string& bytes) {
    std::vector<std::vector<std::string>> groups;
    for (const report_group& g : report_read_list(bytes))
      groups.emplace_back(g.items.begin(), g.items.begin() + g.item_count);
    return groups;
  }

  void expect_same_reading(const std::string& bytes) {
    EXPECT_EQ(report_items_of(bytes), runtime_items(bytes)) << shown(bytes);
    EXPECT_EQ(report_groups(bytes), runtime_groups(bytes)) << shown(bytes);
  }

  // A curve as the merge reads it: row after row, INPUT # of X and of Y,
  // each trimmed (LTRIM$(RTRIM$)), until a read goes past the end.
  std::vector<report_row> runtime_rows(const std::string& bytes) {
    std::vector<report_row> rows;
    open_input(bytes);
    str_desc* x = string_var();
    str_desc* y = string_var();
    while (static_cast<int>(rows.size()) < max_items) {
      file_input_string(1, x);
      file_input_string(1, y);
      if (take_error() != 0) break;  // Input past end of file
      str_assign(x, str_ltrim(str_rtrim(x)));
      str_assign(y, str_ltrim(str_rtrim(y)));
      report_row row;
      row.x = text_of(x);
      row.y = text_of(y);
      row.x_value = runtime_val(row.x);
      row.y_value = runtime_val(row.y);
      rows.push_back(row);
    }
    return rows;
  }

  void expect_same_rows(const std::string& bytes) {
    const std::vector<report_row> merge = runtime_rows(bytes);
    const std::vector<report_row> report = report_read_rows(bytes, max_items);
    ASSERT_EQ(report.size(), merge.size()) << shown(bytes);
    for (size_t r = 0; r < merge.size(); ++r) {
      EXPECT_EQ(report[r].x, merge[r].x) << "row " << r << " of " << shown(bytes);
      EXPECT_EQ(report[r].y, merge[r].y) << "row " << r << " of " << shown(bytes);
      // Bit for bit, as the merge compares them.
      EXPECT_EQ(std::memcmp(&report[r].x_value, &merge[r].x_value, 10), 0)
          << "row " << r << " of " << shown(bytes);
      EXPECT_EQ(std::memcmp(&report[r].y_value, &merge[r].y_value, 10), 0)
          << "row " << r << " of " << shown(bytes);
    }
  }

  long double runtime_val(const std::string& text) {
    const long double v = str_val(string_var(text));
    take_error();  // a radix literal beyond 64 bits: Overflow, and 0
    return v;
  }

  void expect_same_value(const std::string& text) {
    const long double merge = runtime_val(text), report = report_value(text);
    // Bit for bit: the sign of a zero and the last unit count.
    EXPECT_EQ(std::memcmp(&merge, &report, 10), 0)
        << shown(text) << ": merge " << static_cast<double>(merge) << ", report "
        << static_cast<double>(report);
  }
};

TEST_F(report_rules, lists_are_read_as_the_merge_reads_them) {
  const std::string cases[] = {
      "A1,A2,A3,A4\r\n",
      "A1,A2,A3,A4\r\n\r\n",  // an empty line: one more group, of one empty item
      std::string("A1,A2,A3,A4,\x1a",
                  12),  // a comma before byte 26: one more group, read past the end
      std::string("A1,A2,A3,A4\x1a", 12),      // byte 26 right after the item ends the list
      std::string("A1,A2,A3,A4\r\n\x1a", 14),  // and right after a line end
      std::string("A1,A2,A3,A4\r\x1a\n", 14),
      std::string("\"A1\"x\x1a,A2", 9),  // junk after a quote runs into byte 26
      std::string("\"A1\x1a\",A2", 8),   // a quote left open at byte 26
      "A1,A2,A3,A4\n\r B1 ,\"B2, x\" junk,\tB3\t,B4",
      "A1,A2,A3,A4\r\n  ",  // blanks after the last line end
      "A1\r\rA2\n\nA3\n\rA4\r\n",
      "",
      ",,,",
  };
  for (const std::string& c : cases) expect_same_reading(c);
}

TEST_F(report_rules, generated_lists_are_read_as_the_merge_reads_them) {
  // Short texts over the bytes that matter to the reader.
  const char alphabet[] = {'A', '1', ',', ',', '\r', '\n', ' ', '\t', '"', '\x1a'};
  std::mt19937 random(20261214);
  for (int n = 0; n < 2000; ++n) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    expect_same_reading(text);
    if (HasFailure()) return;  // one reported input is enough
  }
}

TEST_F(report_rules, values_are_the_merge_values) {
  const std::string cases[] = {
      "14.80",
      "-3.5",
      "+7",
      ".5",
      "1 2.5",
      "1D2",
      "12abc",
      "1e",
      "1.2.3",
      "",
      "-",
      "abc",
      "inf",
      "nan",
      "0x10",
      // Below the smallest normal extended value: tiny, not zero.
      "1E-4940",
      "1E-4950",
      "1E-5000",
      "1E5000",
      // Radix literals, and one beyond 64 bits (Overflow: 0).
      "&H10",
      "&HFFFFFFFFFFFFFFFF",
      "&O17",
      "&B101",
      "&H10000000000000000",
      "& H10",
      // Long mantissas and the shortcuts of the scan.
      "123456789012345678901234567890",
      "9999999999999999999E-27",
      "0.000123e+45",
      "-0",
      "30.000000",
  };
  for (const std::string& c : cases) expect_same_value(c);
}

TEST_F(report_rules, generated_values_are_the_merge_values) {
  const char alphabet[] = {'0', '1', '5', '9', '.', 'E', 'd', '-',
                           '+', ' ', '&', 'H', 'O', 'F', 'x'};
  std::mt19937 random(4940);
  for (int n = 0; n < 20000; ++n) {
    std::string text(random() % 30, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    expect_same_value(text);
    if (HasFailure()) return;
  }
}

TEST_F(report_rules, generated_curves_give_the_merge_rows) {
  // Rows of X,Y in the spellings curves come in: numbers with signs,
  // points and exponents, blanks around fields, quotes, line ends of every
  // kind, empty fields and rows cut short.
  const char* const pieces[] = {"1",    "-0",     "2.50", "+7", " 3 ", "\t4",  "1E2", "1d-3", ".5",
                                "&H1F", "\"9 \"", "",     "x1", ",",   "\r\n", "\n",  "\r",   " "};
  std::mt19937 random(1801);
  for (int n = 0; n < 1000; ++n) {
    std::string text;
    const int rows = static_cast<int>(random() % 6);
    for (int r = 0; r < rows; ++r) {
      text += pieces[random() % 11];
      text += random() % 8 ? "," : pieces[random() % std::size(pieces)];
      text += pieces[random() % std::size(pieces)];
      text += random() % 4 ? "\r\n" : pieces[12 + random() % 6];
    }
    expect_same_rows(text);
    if (HasFailure()) return;
  }
}

}  // namespace
