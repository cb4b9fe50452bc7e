// Sequential output over real files: PRINT # bytes and columns, zones,
// errors and partial writes, and TAB and SPC for files.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "runtime/control/error.h"
#include "runtime/files/file_output.h"
#include "runtime/files/file_table.h"
#include "runtime/files/slot.h"
#include "runtime/screen/text_page.h"
#include "tests/files/files_fixture.h"

namespace {

constexpr int32_t input_mode = 3, output_mode = 4, append_mode = 5;

class file_output_test : public files_fixture {
 protected:
  void TearDown() override {
    file_print_end();
    files_fixture::TearDown();
  }
  void print(int32_t number, const std::string& text, int32_t extra, int32_t zone,
             int32_t newline) {
    file_print(number, str_from_chars(text.data(), static_cast<uint32_t>(text.size())), extra, zone,
               newline);
  }
  int64_t column(int32_t number) { return slot_at(file_number_slot(number)).column; }
};

TEST_F(file_output_test, bytes_and_columns) {
  struct Case {
    const char* label;
    int64_t start_column;  // reached by printing that many - 1 x's first
    std::string text;
    int32_t extra, zone, newline;
    std::string bytes;  // written by this call
    int64_t column;
  };
  const Case cases[] = {
      {"a merge line", 1, "1.25,3.5", 0, 0, 1, "1.25,3.5\r\n", 1},
      {"empty text with a line end", 1, "", 0, 0, 1, "\r\n", 1},
      {"text alone", 1, "abc", 0, 0, 0, "abc", 4},
      {"continues the line", 5, "de", 0, 0, 0, "de", 7},
      {"extra space", 1, "ab", 1, 0, 0, "ab ", 4},
      {"13 characters then a zone", 1, "1234567890123", 0, 1, 0, "1234567890123 ", 15},
      {"14 characters then a zone", 1, "12345678901234", 0, 1, 0,
       "12345678901234" + std::string(14, ' '), 29},
      {"zone from column 1", 1, "", 0, 1, 0, std::string(14, ' '), 15},
      {"extra space and a zone", 1, "a", 1, 1, 0, "a" + std::string(13, ' '), 15},
      {"ends in CR", 9, "ab\r", 0, 0, 0, "ab\r", 1},
      {"ends in LF", 9, "ab\n", 0, 0, 0, "ab\n", 11},
      {"zone, then the line end", 1, "x", 0, 1, 1, "x" + std::string(13, ' ') + "\r\n", 1},
  };
  for (const Case& c : cases) {
    file_close(1, 1);
    ASSERT_EQ(open("out.txt", output_mode, 1), 0u);
    std::string before(static_cast<size_t>(c.start_column - 1), 'x');
    if (!before.empty()) print(1, before, 0, 0, 0);
    print(1, c.text, c.extra, c.zone, c.newline);
    EXPECT_EQ(take_error(), 0u) << c.label;
    // On disk before CLOSE, in the part file: nothing is held back.
    EXPECT_EQ(read_file("out.txt.part"), before + c.bytes) << c.label;
    EXPECT_EQ(column(1), c.column) << c.label;
  }
}

TEST_F(file_output_test, wrong_number_or_mode) {
  write_file("in.txt", "abc");
  ASSERT_EQ(open("in.txt", input_mode, 1), 0u);
  print(1, "x", 0, 0, 1);
  EXPECT_EQ(take_error(), 54u);
  print(2, "x", 0, 0, 1);
  EXPECT_EQ(take_error(), 52u);
  print(-1, "x", 0, 0, 1);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(read_file("in.txt"), "abc");
  // OUTPUT opened with ACCESS READ cannot write
  file_open(str_from_cstring(path("ro.txt").c_str()), output_mode, 2, 0, 3, 0, 0);
  ASSERT_EQ(take_error(), 0u);
  print(3, "x", 0, 0, 1);
  EXPECT_EQ(take_error(), 75u);
}

TEST_F(file_output_test, append_writes_after_the_contents) {
  write_file("log.txt", "one\r\n");
  ASSERT_EQ(open("log.txt", append_mode, 1), 0u);
  print(1, "two", 0, 0, 1);
  EXPECT_EQ(read_file("log.txt"), "one\r\ntwo\r\n");
}

// A PRINT # statement goes out as one write, whole or not at all: a failed
// or short write leaves the file and the column as they were before the
// statement, so the next line is never glued to a cut one. A full disk
// (or quota) is "Disk full"; other failures keep their codes.
TEST_F(file_output_test, failed_writes_leave_no_cut_line) {
  struct Case {
    const char* label;
    int error;  // system error; 0 = the write stops after 3 bytes (disk full)
    uint32_t want;
  };
  const Case cases[] = {
      {"access", EACCES, 70}, {"disk full", ENOSPC, 61}, {"quota", EDQUOT, 61},
      {"short", 0, 61},       {"I/O", EIO, 75},          {"too large", EFBIG, 75},
  };
  for (const Case& c : cases) {
    file_close(1, 1);
    ASSERT_EQ(open("out.txt", output_mode, 1), 0u);
    print(1, "672.", 0, 0, 0);
    if (c.error)
      plat_file_fail_next(plat_file_op::write, c.error);
    else
      plat_file_short_next_write(3);
    print(1, "673.0,58.10", 1, 1, 1);  // text, padding and line end
    EXPECT_EQ(take_error(), c.want) << c.label;
    EXPECT_EQ(read_file("out.txt.part"), "672.") << c.label;
    EXPECT_EQ(column(1), 5) << c.label;
    print(1, "5,1", 0, 0, 1);
    EXPECT_EQ(take_error(), 0u) << c.label;
    EXPECT_EQ(read_file("out.txt.part"), "672.5,1\r\n") << c.label;
  }
}

// PRINT # of a concatenation written in parts: the same bytes and column
// as PRINT # of the string the parts make, and 14 with nothing written
// where that string would be longer than a string can be.
TEST_F(file_output_test, joined_parts_print_as_their_concatenation) {
  struct Case {
    const char* label;
    std::vector<std::string> parts;
    int64_t start_column;
  };
  const Case cases[] = {
      {"a merge row", {"673.0", ",", "58.10"}, 1},
      {"empty parts", {"", ",", ""}, 1},
      {"one part", {"abc"}, 7},
      {"four parts after text", {"a", "", "bc", "d"}, 5},
      {"CR in a middle part", {"ab", "c\rd", "e"}, 9},
      {"LF in the last part", {"ab", ",", "c\n"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string whole;
    std::vector<str_desc*> parts;
    for (const std::string& part : c.parts) {
      whole += part;
      parts.push_back(str_from_chars(part.data(), static_cast<uint32_t>(part.size())));
    }
    ASSERT_EQ(open("joined.txt", output_mode, 1), 0u);
    ASSERT_EQ(open("whole.txt", output_mode, 2), 0u);
    const std::string before(static_cast<size_t>(c.start_column - 1), 'x');
    for (int32_t number : {1, 2})
      if (!before.empty()) print(number, before, 0, 0, 0);
    for (int32_t newline : {0, 1}) {
      file_print_joined(1, parts.data(), static_cast<int32_t>(parts.size()), newline);
      print(2, whole, 0, 0, newline);
      EXPECT_EQ(take_error(), 0u);
      EXPECT_EQ(column(1), column(2));
    }
    EXPECT_EQ(read_file("joined.txt.part"), read_file("whole.txt.part"));
    file_close(0, 0);
  }

  ASSERT_EQ(open("long.txt", output_mode, 1), 0u);
  str_set_length_limit(8);
  str_desc* const row[] = {str_from_cstring("1234"), str_from_cstring(","),
                           str_from_cstring("5678")};
  file_print_joined(1, row, 3, 1);
  EXPECT_EQ(take_error(), 14u);
  str_set_length_limit(str_max_length);
  EXPECT_EQ(read_file("long.txt.part"), "");
  EXPECT_EQ(column(1), 1);
}

TEST_F(file_output_test, tab_and_spc_for_files) {
  ASSERT_EQ(open("out.txt", output_mode, 1), 0u);
  file_print_begin(1);
  struct Case {
    int64_t column;
    bool tab;
    int32_t n;
    std::string want;
    uint32_t error;
  };
  const Case cases[] = {
      {10, true, 5, "\r\n    ", 0}, {3, true, 10, std::string(7, ' '), 0},
      {1, true, 0, "", 0},          {2, true, 0, "\r\n", 0},
      {1, true, 40000, "", 7},      {1, true, -40000, "", 7},
      {5, false, 3, "   ", 0},      {5, false, -3, "", 0},
      {5, false, 32768, "", 7},
  };
  for (const Case& c : cases) {
    slot_at(file_number_slot(1)).column = c.column;
    str_desc* got = c.tab ? tab_text(c.n) : spc_text(c.n);
    EXPECT_EQ(text_of(got), c.want) << c.n;
    EXPECT_EQ(take_error(), c.error) << c.n;
  }
  // a number that is not open counts as column 1
  file_print_begin(9);
  EXPECT_EQ(text_of(tab_text(4)), "   ");
}

TEST_F(file_output_test, screen_device_prints_on_the_screen) {
  text_screen_init();
  file_open(str_from_cstring("scrn:"), output_mode, 0, 0, 1, 0, 0);
  ASSERT_EQ(take_error(), 0u);
  print(1, "Hi", 0, 1, 0);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(page_cell_char(write_page, 0), 'H');
  EXPECT_EQ(page_cell_char(write_page, 1), 'i');
  EXPECT_EQ(page_cell_char(write_page, 2), ' ');
  // The parts of a concatenation are printed as the one string they make.
  str_desc* const parts[] = {str_from_cstring("ab"), str_from_cstring(""), str_from_cstring("c")};
  file_print_joined(1, parts, 3, 0);
  EXPECT_EQ(take_error(), 0u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(page_cell_char(write_page, 2 + i), "abc"[i]);
}

}  // namespace
