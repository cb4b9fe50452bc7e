// Sequential input over real files: INPUT # fields, EOF after the final
// line end, LINE INPUT #, INPUT$ and the numeric item scanner.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "runtime/control/error.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_table.h"
#include "runtime/files/slot.h"
#include "runtime/screen/keyboard.h"
#include "tests/files/files_fixture.h"

namespace {

// Mode codes passed to open as its second argument; 1 (RANDOM) and 5 (APPEND) appear below as bare
// numbers.
constexpr int32_t binary_mode = 2, input_mode = 3, output_mode = 4;

class file_input_test : public files_fixture {
 protected:
  // Opens `bytes` as an INPUT file numbered 1.
  void open_input(const std::string& bytes) {
    // Each case of a table writes a new file image, closes number 1 so the number is free again,
    // then reopens it at position 0.
    write_file("in.txt", bytes);
    file_close(1, 1);
    ASSERT_EQ(open("in.txt", input_mode, 1), 0u);
  }
  // The byte offset of number 1, found through the number-to-slot table; after reading both fields
  // of "12.5,3.25\r\n" it is 11.
  int64_t position() { return slot_at(file_number_slot(1)).position; }
};

struct field_case {
  const char* label;
  std::string bytes;
  // Each string is the text one INPUT # must assign.
  std::vector<std::string> fields;  // read in order, each without an error
  // Compared with file_eof, which gives -1 for true and 0 for false.
  bool eof_after;                   // EOF after the last of them
};

TEST_F(file_input_test, input_string_fields) {
  // The two "final CR LF CR LF" cases show that a blank last line keeps EOF false until a third
  // INPUT # returns it as an empty field.
  const field_case cases[] = {
      {"two fields, CR LF", "12.5,3.25\r\n", {"12.5", "3.25"}, true},
      {"blanks trimmed around, kept inside", "  a b  ,c", {"a b", "c"}, true},
      {"tabs are blanks", "\tx\t,\ty", {"x", "y"}, true},
      {"empty line", "\r\nx", {"", "x"}, true},
      {"comma alone on a line", ",\r\n", {"", ""}, true},
      {"quoted comma", "\"a,b\",c", {"a,b", "c"}, true},
      {"quoted blanks kept", "\" x \",y", {" x ", "y"}, true},
      {"bytes after closing quote dropped", "\"ab\"cd,e", {"ab", "e"}, true},
      {"doubled quotes are no escape", "\"a\"\"b\",c", {"a", "c"}, true},
      {"unclosed quote runs to the end", "\"abc\r\ndef", {"abc\r\ndef"}, true},
      {"quote inside an unquoted field", "a\"b,c", {"a\"b", "c"}, true},
      {"last line without a line end", "a,b\r\nc,d", {"a", "b", "c", "d"}, true},
      {"LF line ends", "a\nb\n", {"a", "b"}, true},
      {"CR line ends", "a\rb\r", {"a", "b"}, true},
      {"LF CR is one line end", "a\n\rb", {"a", "b"}, true},
      {"CR CR is two", "a\r\rb", {"a", "", "b"}, true},
      {"LF LF is two", "a\n\nb", {"a", "", "b"}, true},
      {"final CR LF", "1,2\r\n", {"1", "2"}, true},
      {"final CR LF CR LF", "1,2\r\n\r\n", {"1", "2"}, false},
      {"final CR LF CR LF, one more field", "1,2\r\n\r\n", {"1", "2", ""}, true},
      {"byte 26 after the line end", "a\r\n\x1a", {"a"}, true},
      {"byte 26 right after the field", "a\x1a\r\nb", {"a"}, true},
      {"blanks after the last line end", "a\r\n  ", {"a"}, false},
      {"a line end only in quotes", "\"a\r\nb\"\r\nc", {"a\r\nb", "c"}, true},
  };
  for (const field_case& c : cases) {
    open_input(c.bytes);
    // The target starts as "old", so a read that assigns nothing shows up as a wrong text.
    str_desc* target = string_var("old");
    for (const std::string& want : c.fields) {
      file_input_string(1, target);
      EXPECT_EQ(take_error(), 0u) << c.label;
      EXPECT_EQ(text_of(target), want) << c.label;
    }
    EXPECT_EQ(file_eof(1), c.eof_after ? -1 : 0) << c.label;
  }
}

// Fields and lines longer than the 1 MiB INPUT # keeps while it reads are
// read again into the string once their end is known: the same text, the
// same position and EOF as for a short one, at and around that size.
TEST_F(file_input_test, fields_past_the_kept_first_mebibyte) {
  // 1 MiB, the part of a field INPUT # keeps while it reads; the cases sit at it, one below and
  // one above.
  constexpr size_t kept = 1 << 20;
  // Varied bytes, so that a part read from the wrong place shows.
  auto text = [](size_t n, char first = 'a') {
    std::string t(n, ' ');
    // Bytes cycle through 23 characters from `first`; since 23 does not divide 1 MiB, a part
    // copied from the wrong offset gives different text (t[0] and t[23] are both `first`, t[1] is
    // not).
    for (size_t i = 0; i < n; ++i) t[i] = static_cast<char>(first + i % 23);
    return t;
  };
  // 100000 bytes past the kept mebibyte, so the reread part is long.
  const std::string big = text(kept + 100000);
  // After the first kept+5 bytes come a comma, a blank and CR LF, all of which must survive inside
  // the quotes.
  const std::string quoted = text(kept + 5, 'A') + ", \r\n" + text(70000);
  const field_case cases[] = {
      {"kept size less one", text(kept - 1) + ",x", {text(kept - 1), "x"}, true},
      {"kept size", text(kept) + ",x", {text(kept), "x"}, true},
      {"kept size and one", text(kept + 1) + ",x", {text(kept + 1), "x"}, true},
      {"blanks trimmed around", "  " + big + " \t ,x\r\n", {big, "x"}, true},
      {"blanks and a quote inside",
       "q" + big + " \"" + big + ",x",
       {"q" + big + " \"" + big, "x"},
       true},
      {"quoted, with a comma and a line end", "\"" + quoted + "\"junk,y", {quoted, "y"}, true},
      {"last field, no line end", "1," + big, {"1", big}, true},
      {"byte 26 right after", big + "\x1a\r\nb", {big}, true},
      {"line end, then more", big + "\r\n" + big + "\r\n", {big, big}, true},
  };
  for (const field_case& c : cases) {
    open_input(c.bytes);
    str_desc* target = string_var("old");
    for (const std::string& want : c.fields) {
      file_input_string(1, target);
      EXPECT_EQ(take_error(), 0u) << c.label;
      // EXPECT_TRUE with only the length streamed keeps a failure from printing megabyte strings.
      EXPECT_TRUE(text_of(target) == want) << c.label << ": " << target->length;
    }
    EXPECT_EQ(file_eof(1), c.eof_after ? -1 : 0) << c.label;
  }

  // LINE INPUT # the same way.
  open_input(big + "\r\n" + text(kept + 1) + "\x1a");
  str_desc* line = string_var();
  file_line_input(1, line);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_TRUE(text_of(line) == big);
  // Just past the CR LF that ended the first line: big.size() + 2.
  EXPECT_EQ(position(), static_cast<int64_t>(big.size() + 2));
  file_line_input(1, line);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_TRUE(text_of(line) == text(kept + 1));
  EXPECT_EQ(file_eof(1), -1);

  // The longest string is still the limit: one byte more is 14, and the
  // target keeps its text.
  str_set_length_limit(kept + 10);
  for (size_t n : {kept + 10, kept + 11}) {
    open_input(text(n) + ",x");
    str_desc* target = string_var("old");
    file_input_string(1, target);
    EXPECT_EQ(take_error(), n <= kept + 10 ? 0u : 14u) << n;
    EXPECT_EQ(static_cast<size_t>(target->length), n <= kept + 10 ? n : 3) << n;
  }
  // Restored so that later tests see the full string length again.
  str_set_length_limit(str_max_length);
}

TEST_F(file_input_test, position_after_a_line_is_past_its_line_end) {
  open_input("12.5,3.25\r\nnext");
  str_desc* target = string_var();
  file_input_string(1, target);
  file_input_string(1, target);
  // 9 bytes of "12.5,3.25" plus CR LF: the second field's read also consumed the line end.
  EXPECT_EQ(position(), 11);
  file_input_string(1, target);
  EXPECT_EQ(text_of(target), "next");
}

TEST_F(file_input_test, nothing_left_raises_62_and_empties_the_target) {
  // Nothing at all, only blanks and tabs, blanks after the last line end, and text cut by byte 26.
  const char* cases[] = {"", "   \t ", "a\r\n  ",
                         "ab\x1a"
                         "cd"};
  for (const char* bytes : cases) {
    open_input(bytes);
    str_desc* target = string_var("keep");
    // read what there is
    if (std::string(bytes).find_first_not_of(" \t") != std::string::npos) {
      file_input_string(1, target);
      ASSERT_EQ(take_error(), 0u) << bytes;
    }
    file_input_string(1, target);
    EXPECT_EQ(take_error(), 62u) << bytes;
    EXPECT_EQ(text_of(target), "") << bytes;
  }
  // The marker stays unread.
  EXPECT_EQ(position(), 2);
  EXPECT_EQ(file_eof(1), -1);
}

TEST_F(file_input_test, wrong_number_mode_or_pending_error) {
  write_file("o.txt", "");
  ASSERT_EQ(open("o.txt", output_mode, 2), 0u);
  str_desc* target = string_var("keep");
  file_input_string(2, target);
  // 54 for a number open in another mode, 52 for a number not open; -1 raises nothing.
  EXPECT_EQ(take_error(), 54u);
  file_input_string(3, target);
  EXPECT_EQ(take_error(), 52u);
  file_input_string(-1, target);
  EXPECT_EQ(take_error(), 0u);
  open_input("a");
  // With error 13 pending, INPUT # neither reads nor assigns: the target, the position and the
  // pending code all stay.
  raise_error(11 + 2);
  file_input_string(1, target);
  EXPECT_EQ(take_error(), 13u);
  EXPECT_EQ(text_of(target), "keep");
  EXPECT_EQ(position(), 0);
  // EOF checks no pending error but the number
  EXPECT_EQ(file_eof(3), 0);
  EXPECT_EQ(take_error(), 52u);
  EXPECT_EQ(file_eof(-2), 0);
  EXPECT_EQ(take_error(), 52u);
}

// Each reading statement on each kind of file it refuses: one check, with
// the statement's error for the mode and its order of the checks.
TEST_F(file_input_test, files_a_statement_cannot_read) {
  write_file("f.txt", "abc");
  ASSERT_EQ(open("f.txt", output_mode, 1), 0u);
  // A readable RANDOM file, which the reading statements still refuse.
  ASSERT_EQ(open("g.txt", 1, 2), 0u);  // RANDOM, readable
  file_open(str_from_cstring(path("h.txt").c_str()), binary_mode, 3, 0, 3, 0, 0);  // ACCESS WRITE
  ASSERT_EQ(take_error(), 0u);
  // The error each of the four reading statements must raise for that number.
  struct Case {
    int32_t number;
    uint32_t input, number_item, line_input, input_chars;
  };
  const Case cases[] = {
      {1, 54, 54, 75, 62},  // OUTPUT
      {2, 54, 54, 54, 62},  // RANDOM
      {3, 54, 54, 75, 75},  // BINARY that cannot be read
      {4, 52, 52, 52, 52},  // not open
  };
  for (const Case& c : cases) {
    str_desc* target = string_var("keep");
    // All four statements run on every number, in this order; the target must still be "keep"
    // after all of them.
    file_input_string(c.number, target);
    EXPECT_EQ(take_error(), c.input) << c.number;
    file_input_number_item(c.number);
    EXPECT_EQ(take_error(), c.number_item) << c.number;
    file_line_input(c.number, target);
    EXPECT_EQ(take_error(), c.line_input) << c.number;
    file_input_chars(1, c.number, 1);
    EXPECT_EQ(take_error(), c.input_chars) << c.number;
    EXPECT_EQ(text_of(target), "keep");
  }
}

TEST_F(file_input_test, read_failure_inside_a_field_keeps_the_target) {
  // Fields longer than any read-ahead, so that the fault meets them midway,
  // one of them past the first mebibyte, which INPUT # reads again.
  for (size_t n : {size_t{100000}, size_t{(1 << 20) + 100000}}) {
    open_input(std::string(n, 'x') + ",y");
    str_desc* target = string_var("keep");
    // Only the next platform read fails, with EIO, which INPUT # turns into 75.
    plat_file_fail_next(plat_file_op::read, EIO);
    file_input_string(1, target);
    EXPECT_EQ(take_error(), 75u) << n;
    EXPECT_EQ(text_of(target), "keep") << n;
  }
}

TEST_F(file_input_test, eof_asks_the_current_size) {
  open_input("a,b");
  str_desc* target = string_var();
  file_input_string(1, target);
  EXPECT_EQ(file_eof(1), 0);
  // The file shrinks under the reader: EOF sees it at once.
  std::filesystem::resize_file(path("in.txt"), 2);
  EXPECT_EQ(file_eof(1), -1);
  // Another writer adds a field: EOF turns false and the field is read.
  ASSERT_EQ(open("in.txt", 5, 2), 0u);
  file_write_bytes(2, -1, "x", 1);
  EXPECT_EQ(file_eof(1), 0);
  file_input_string(1, target);
  EXPECT_EQ(text_of(target), "x");
  EXPECT_EQ(file_eof(1), -1);
}

TEST_F(file_input_test, line_input) {
  // LINE INPUT # keeps commas, blanks and quotes, and takes a last line without a line end.
  open_input("a, b\r\n\"q\"\nlast");
  str_desc* line = string_var();
  const char* want[] = {"a, b", "\"q\"", "last"};
  for (const char* w : want) {
    file_line_input(1, line);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(text_of(line), w);
  }
  EXPECT_EQ(file_eof(1), -1);
  file_line_input(1, line);
  EXPECT_EQ(take_error(), 62u);
  EXPECT_EQ(text_of(line), "");

  write_file("o.txt", "");
  ASSERT_EQ(open("o.txt", output_mode, 2), 0u);
  file_line_input(2, line);
  EXPECT_EQ(take_error(), 75u);  // cannot read: checked before the mode
}

TEST_F(file_input_test, binary_line_input) {
  std::string long_line(1500, 'z');
  // CR LF and LF line ends, a 1500-byte line and a last line "ab" without a line end, all read as
  // text from a BINARY file.
  write_file("b.bin", "l1\r\nl2\n" + long_line + "\nx\nab");
  ASSERT_EQ(open("b.bin", binary_mode, 1), 0u);
  str_desc* line = string_var();
  const std::string want[] = {"l1", "l2", long_line, "x", "ab"};
  for (const std::string& w : want) {
    file_line_input(1, line);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(text_of(line), w);
  }
  EXPECT_EQ(file_eof(1), -1);
  file_line_input(1, line);
  EXPECT_EQ(take_error(), 62u);

  // A LF as the last byte sets past_end with the line.
  write_file("c.bin", "only\n");
  ASSERT_EQ(open("c.bin", binary_mode, 2), 0u);
  file_line_input(2, line);
  EXPECT_EQ(text_of(line), "only");
  EXPECT_EQ(file_eof(2), -1);
}

TEST_F(file_input_test, input_chars_from_files) {
  open_input("ab\r\n,\"c");
  str_desc* got = string_var();
  // INPUT$ takes raw bytes: first "ab", then all five remaining bytes, CR LF, comma and quote
  // included.
  str_assign(got, file_input_chars(2, 1, 1));
  EXPECT_EQ(text_of(got), "ab");
  EXPECT_EQ(file_eof(1), 0);
  str_assign(got, file_input_chars(5, 1, 1));
  EXPECT_EQ(text_of(got), "\r\n,\"c");
  EXPECT_EQ(file_eof(1), -1);  // true right after the last byte
  str_assign(got, file_input_chars(1, 1, 1));
  EXPECT_EQ(take_error(), 62u);
  // A count of 0 returns without an error, but a negative count raises 52.
  str_assign(got, file_input_chars(0, 1, 1));
  EXPECT_EQ(take_error(), 0u);
  str_assign(got, file_input_chars(-1, 1, 1));
  EXPECT_EQ(take_error(), 52u);

  write_file("b.bin", "xyz");
  ASSERT_EQ(open("b.bin", binary_mode, 2), 0u);
  // Asking 10 bytes of a 3-byte BINARY file returns the 3 there are, with no error.
  str_assign(got, file_input_chars(10, 2, 1));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(text_of(got), "xyz");
  EXPECT_EQ(file_eof(2), -1);

  write_file("o.txt", "");
  ASSERT_EQ(open("o.txt", output_mode, 3), 0u);
  str_assign(got, file_input_chars(1, 3, 1));
  // An OUTPUT number gives 62 here, where the other statements give 54; number 4 is not open and
  // gives 52.
  EXPECT_EQ(take_error(), 62u);
  str_assign(got, file_input_chars(1, 4, 1));
  EXPECT_EQ(take_error(), 52u);
}

TEST_F(file_input_test, input_chars_from_the_keyboard) {
  // Clears earlier keys; each down/up pair then queues one character, and number 0 reads them from
  // the keyboard.
  keyboard_reset();
  key_down('h');
  key_up('h');
  key_down('i');
  key_up('i');
  str_desc* got = string_var();
  str_assign(got, file_input_chars(2, 0, 0));
  EXPECT_EQ(text_of(got), "hi");
  str_assign(got, file_input_chars(-1, 0, 0));
  EXPECT_EQ(take_error(), 52u);
}

TEST_F(file_input_test, numeric_items) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> items;
  };
  // An item ends at a blank, comma or line end; text that does not start a number reads as "" and
  // the rest of the item is skipped.
  const Case cases[] = {
      {"comma and line end", "12.5,3\r\n7", {"12.5", "3", "7"}},
      {"signs and exponents", "  -1.5E+3,2d-2,.5", {"-1.5E+3", "2d-2", ".5"}},
      {"a space ends an item", "1   2\r\n3", {"1", "2", "3"}},
      {"space, comma and line end belong to the delimiter", "1 ,\r\n2", {"1", "2"}},
      {"based numbers", "&H1F,&o17,&B101", {"&H1F", "&o17", "&B101"}},
      {"no digits reads as nothing", "abc,5", {"", "5"}},
      {"the rest of an item is dropped", "12abc,5", {"12", "5"}},
      {"tabs are not skipped", "\t4,5", {"", "5"}},
  };
  for (const Case& c : cases) {
    open_input(c.bytes);
    str_desc* item = string_var();
    for (const std::string& want : c.items) {
      str_assign(item, file_input_number_item(1));
      EXPECT_EQ(take_error(), 0u) << c.label;
      EXPECT_EQ(text_of(item), want) << c.label;
    }
  }
  struct Error_case {
    const char* label;
    std::string bytes;
    uint32_t error;
  };
  // Leading zeros are not significant digits, so 256 nines after "000" pass; 257 digits, or an
  // exponent of 19 digits, raise 6.
  const Error_case errors[] = {
      {"nothing left", "   ", 62},
      {"257 significant digits", std::string(257, '9'), 6},
      {"256 significant digits and leading zeros", "000" + std::string(256, '9'), 0},
      {"19 exponent digits", "1E" + std::string(19, '1'), 6},
  };
  for (const Error_case& c : errors) {
    open_input(c.bytes);
    file_input_number_item(1);
    EXPECT_EQ(take_error(), c.error) << c.label;
  }
}

}  // namespace
