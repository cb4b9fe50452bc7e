// Numbered files: OPEN and its order of checks, the modes, CLOSE, FREEFILE,
// LOF, LOC, SEEK, LOCK and the byte transfers, over real files.
#include <cerrno>
#include <cstdlib>

#include "platform/plat_file.h"
#include "runtime/control/error.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_output.h"
#include "runtime/files/file_store.h"
#include "runtime/files/file_table.h"
#include "runtime/files/slot.h"
#include "tests/files/files_fixture.h"

namespace {

constexpr int32_t random_mode = 1, binary_mode = 2, input_mode = 3, output_mode = 4,
                  append_mode = 5;

class file_table_test : public files_fixture {
 protected:
  file_slot& slot_of(int32_t number) { return slot_at(file_number_slot(number)); }
  void print_line(int32_t number, const std::string& text) {
    file_print(number, str_from_chars(text.data(), static_cast<uint32_t>(text.size())), 0, 0, 1);
  }
};

// The one translation of handle codes: each code against each action, the
// fallbacks included (53 for an open, 75 for everything else).
TEST(file_error_test, every_code_for_every_action) {
  struct Case {
    int32_t code;
    int32_t open, transfer, seek, first_read;
  };
  const Case cases[] = {
      {handle_not_live, 53, 258, 258, 75},
      {handle_not_permitted, 53, 54, 54, 75},
      {handle_bad_argument, 53, 5, 5, 75},
      {handle_not_found, 53, 75, 75, 75},
      {handle_path_not_found, 76, 75, 75, 75},
      {handle_denied, 70, 70, 75, 70},
      {handle_not_ready, 68, 75, 75, 75},
      {handle_io_failure, 53, 75, 75, 75},
      {handle_end_of_file, 53, 75, 75, 75},
      {handle_bad_name, 64, 75, 75, 75},
      {handle_disk_full, 61, 61, 75, 75},
      {handle_short_write, 53, 75, 75, 75},
      {-99, 53, 75, 75, 75},  // a code the layer does not have
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_error_of(c.code, file_action::open), c.open) << c.code;
    EXPECT_EQ(file_error_of(c.code, file_action::transfer), c.transfer) << c.code;
    EXPECT_EQ(file_error_of(c.code, file_action::seek), c.seek) << c.code;
    EXPECT_EQ(file_error_of(c.code, file_action::first_read), c.first_read) << c.code;
  }
}

TEST_F(file_table_test, open_errors) {
  std::filesystem::create_directories(folder_ / "folder");
  write_file("there.txt", "x");
  unsetenv("WCMERGE_DRIVE_J");
  struct Case {
    std::string name;  // absolute unless it starts with a drive or device
    int32_t mode;
    int32_t number;
    uint32_t want;
  };
  const Case cases[] = {
      {"there.txt", input_mode, 0, 52},       {"there.txt", input_mode, -1, 52},
      {"missing.txt", input_mode, 1, 53},     {"nofolder/x.txt", input_mode, 1, 76},
      {"nofolder/x.txt", output_mode, 1, 76}, {"folder", input_mode, 1, 70},
      {"folder", random_mode, 1, 70},         {"J:\\x.txt", output_mode, 1, 68},
      {"COM:", random_mode, 1, 64},           {"COM300:", input_mode, 1, 64},
      {"COM1:", random_mode, 1, 68},
  };
  for (const Case& c : cases) {
    std::string name = (c.name.size() > 1 && c.name[1] == ':') || c.name.rfind("COM", 0) == 0
                           ? c.name
                           : path(c.name);
    file_open(str_from_cstring(name.c_str()), c.mode, 0, 0, c.number, 0, 0);
    EXPECT_EQ(take_error(), c.want) << c.name;
    EXPECT_EQ(file_number_check(1), 0) << c.name;  // nothing bound
  }
  EXPECT_FALSE(exists("nofolder"));
}

TEST_F(file_table_test, open_checks_in_fixed_order) {
  write_file("a.txt", "abc");
  // record length before the number, the number before the file
  EXPECT_EQ(open("missing.txt", random_mode, 0, 0, true), 5u);
  EXPECT_EQ(open("missing.txt", random_mode, 0, -2, true), 5u);
  EXPECT_EQ(open("missing.txt", input_mode, 0), 52u);
  ASSERT_EQ(open("a.txt", input_mode, 1), 0u);
  EXPECT_EQ(open("missing.txt", input_mode, 1), 55u);
  // the open file is untouched
  str_desc* field = string_var();
  file_input_string(1, field);
  EXPECT_EQ(text_of(field), "abc");
  // a pending error stops OPEN before anything
  raise_error(13);
  file_open(str_from_cstring(path("new.txt").c_str()), output_mode, 0, 0, 2, 0, 0);
  EXPECT_EQ(take_error(), 13u);
  EXPECT_FALSE(exists("new.txt"));
}

TEST_F(file_table_test, open_denied_by_a_lock_clause) {
  write_file("held.txt", "abc");
  file_open(str_from_cstring(path("held.txt").c_str()), binary_mode, 0, 2, 1, 0, 0);
  ASSERT_EQ(take_error(), 0u);
  EXPECT_EQ(open("held.txt", input_mode, 2), 70u);
  EXPECT_EQ(open("held.txt", output_mode, 2), 70u);
  EXPECT_EQ(read_file("held.txt"), "abc");  // OUTPUT did not empty it
  file_close(1, 1);
  EXPECT_EQ(open("held.txt", input_mode, 2), 0u);
}

TEST_F(file_table_test, input_first_byte) {
  write_file("empty.txt", "");
  write_file("marker.txt",
             "\x1a"
             "abc");
  write_file("plain.txt", "abc");
  ASSERT_EQ(open("empty.txt", input_mode, 1), 0u);
  EXPECT_EQ(file_eof(1), -1);
  ASSERT_EQ(open("marker.txt", input_mode, 2), 0u);
  EXPECT_EQ(file_eof(2), -1);
  EXPECT_EQ(slot_of(2).position, 0);
  ASSERT_EQ(open("plain.txt", input_mode, 3), 0u);
  EXPECT_EQ(file_eof(3), 0);
  EXPECT_EQ(slot_of(3).position, 0);
  // A UTF-8 byte order mark is skipped; the text after it is read as it
  // would be without it (a Ctrl+Z there ends it; a mark alone is empty).
  write_file("bom.txt",
             "\xef\xbb\xbf"
             "RUN_A01A.CSV,RUN_A02A.CSV\r\n");
  write_file("bom_marker.txt",
             "\xef\xbb\xbf\x1a"
             "abc");
  write_file("bom_only.txt", "\xef\xbb\xbf");
  write_file("short.txt", "\xef\xbb");
  ASSERT_EQ(open("bom.txt", input_mode, 6), 0u);
  EXPECT_EQ(slot_of(6).position, 3);
  str_desc* field = string_var();
  file_input_string(6, field);
  EXPECT_EQ(text_of(field), "RUN_A01A.CSV");
  ASSERT_EQ(open("bom_marker.txt", input_mode, 7), 0u);
  EXPECT_EQ(file_eof(7), -1);
  ASSERT_EQ(open("bom_only.txt", input_mode, 8), 0u);
  EXPECT_EQ(file_eof(8), -1);
  ASSERT_EQ(open("short.txt", input_mode, 9), 0u);
  EXPECT_EQ(slot_of(9).position, 0);
  EXPECT_EQ(file_eof(9), 0);
  file_close(0, 0);

  // A failing first read raises its error with the number left open.
  plat_file_fail_next(plat_file_op::read, EIO);
  EXPECT_EQ(open("plain.txt", input_mode, 4), 75u);
  EXPECT_EQ(file_number_check(4), 1);
  plat_file_fail_next(plat_file_op::read, EACCES);
  EXPECT_EQ(open("plain.txt", input_mode, 5), 70u);
  file_close(4, 1);
  EXPECT_EQ(file_number_check(4), 0);
}

TEST_F(file_table_test, output_empties_and_append_continues) {
  write_file("out.txt", "old contents");
  ASSERT_EQ(open("out.txt", output_mode, 1), 0u);
  EXPECT_EQ(read_file("out.txt"), "");
  EXPECT_EQ(slot_of(1).column, 1);
  print_line(1, "new");
  file_close(1, 1);
  ASSERT_EQ(open("out.txt", append_mode, 1), 0u);
  EXPECT_EQ(slot_of(1).mode, 4);
  print_line(1, "more");
  EXPECT_EQ(read_file("out.txt"), "new\r\nmore\r\n");
  // APPEND creates a missing file
  ASSERT_EQ(open("fresh.txt", append_mode, 2), 0u);
  EXPECT_TRUE(exists("fresh.txt"));
}

TEST_F(file_table_test, random_record_length) {
  struct Case {
    int64_t length;
    bool given;
    uint32_t error;
    int64_t want;
  };
  const Case cases[] = {
      {0, false, 0, 128}, {-1, true, 0, 128}, {64, true, 0, 64}, {0, true, 5, 0}, {-2, true, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open("r.dat", random_mode, 1, c.length, c.given), c.error) << c.length;
    if (c.error) continue;
    EXPECT_EQ(slot_of(1).record_length, c.want);
    ASSERT_NE(slot_of(1).record_buffer, nullptr);
    for (int64_t i = 0; i < c.want; ++i) ASSERT_EQ(slot_of(1).record_buffer[i], 0);
    EXPECT_EQ(slot_of(1).can_read, 1);
    EXPECT_EQ(slot_of(1).can_write, 1);
    file_close(1, 1);
  }
  // Mode 0 is RANDOM.
  EXPECT_EQ(open("r.dat", 0, 1), 0u);
  EXPECT_EQ(slot_of(1).mode, 1);

  // The screen opened as RANDOM gets a record too, and CLOSE frees it.
  file_open(str_from_cstring("SCRN:"), random_mode, 0, 0, 2, 0, 0);
  ASSERT_EQ(take_error(), 0u);
  int32_t screen = file_number_slot(2);
  ASSERT_NE(slot_at(screen).record_buffer, nullptr);
  file_close(2, 1);
  EXPECT_EQ(slot_at(screen).record_buffer, nullptr);
}

TEST_F(file_table_test, short_open_form) {
  write_file("s.txt", "abc");
  struct Case {
    const char* mode_text;
    uint32_t error;
    uint8_t mode;
  };
  const Case cases[] = {
      {"r", 0, 1}, {"B", 0, 2},  {"input", 0, 3}, {"o", 0, 4},
      {"a", 0, 4}, {"X", 54, 0}, {"", 54, 0},
  };
  for (const Case& c : cases) {
    file_open_by_letter(str_from_cstring(c.mode_text), 1, str_from_cstring(path("s.txt").c_str()),
                        0, 0);
    EXPECT_EQ(take_error(), c.error) << c.mode_text;
    if (c.error == 0) {
      EXPECT_EQ(slot_of(1).mode, c.mode) << c.mode_text;
    }
    file_close(1, 1);
  }
  file_open_by_letter(str_from_cstring("R"), 1, str_from_cstring(path("s.txt").c_str()), 32, 1);
  EXPECT_EQ(slot_of(1).record_length, 32);
}

TEST_F(file_table_test, close_and_freefile) {
  file_close(7, 1);
  file_close(0, 1);
  file_close(-4, 1);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(file_free_number(), 1);
  ASSERT_EQ(open("1.txt", output_mode, 1), 0u);
  ASSERT_EQ(open("2.txt", output_mode, 2), 0u);
  ASSERT_EQ(open("9.txt", output_mode, 9), 0u);
  EXPECT_EQ(file_free_number(), 3);
  file_close(1, 1);
  EXPECT_EQ(file_free_number(), 1);
  // CLOSE of all closes in increasing order; the freed slots are reused
  // last closed first, so the next open gets the slot of #9.
  int32_t slot_of_9 = file_number_slot(9);
  file_close(0, 0);
  for (int32_t n = 1; n <= file_number_limit(); ++n) EXPECT_EQ(file_number_check(n), 0) << n;
  ASSERT_EQ(open("1.txt", output_mode, 5), 0u);
  EXPECT_EQ(file_number_slot(5), slot_of_9);
}

TEST_F(file_table_test, seek_loc_and_lof) {
  write_file("data.bin", std::string(1000, 'd'));
  ASSERT_EQ(open("data.bin", random_mode, 1), 0u);
  file_seek(1, 0);
  EXPECT_EQ(take_error(), 63u);
  file_seek(1, 3);
  EXPECT_EQ(slot_of(1).position, 256);
  EXPECT_EQ(file_seek_pos(1), 3);
  EXPECT_EQ(file_loc(1), 3);
  file_seek(1, INT64_MAX);  // a record number beyond any offset
  EXPECT_EQ(take_error(), 63u);
  EXPECT_EQ(file_lof(1), 1000);

  ASSERT_EQ(open("data.bin", binary_mode, 2), 0u);
  file_seek(2, 0);
  EXPECT_EQ(take_error(), 63u);
  file_seek(2, 11);
  EXPECT_EQ(file_loc(2), 10);
  EXPECT_EQ(file_seek_pos(2), 11);

  ASSERT_EQ(open("data.bin", input_mode, 3), 0u);
  struct Case {
    int64_t seek_to;  // 1-based
    int64_t loc;
  };
  const Case cases[] = {{1, 1}, {129, 1}, {130, 2}, {257, 2}, {258, 3}};
  for (const Case& c : cases) {
    file_seek(3, c.seek_to);
    EXPECT_EQ(file_loc(3), c.loc) << c.seek_to;
    EXPECT_EQ(file_seek_pos(3), c.seek_to);
  }

  // numbers not open
  EXPECT_EQ(file_lof(8), 0);
  EXPECT_EQ(take_error(), 52u);
  EXPECT_EQ(file_loc(8), 0);
  EXPECT_EQ(take_error(), 52u);
  EXPECT_EQ(file_seek_pos(8), 0);
  EXPECT_EQ(take_error(), 52u);
  file_seek(8, 1);
  EXPECT_EQ(take_error(), 52u);

  // the screen
  file_open(str_from_cstring("SCRN:"), output_mode, 0, 0, 4, 0, 0);
  EXPECT_EQ(file_lof(4), 0);
  EXPECT_EQ(take_error(), 5u);
  EXPECT_EQ(file_loc(4), 0);
  EXPECT_EQ(take_error(), 5u);
  EXPECT_EQ(file_seek_pos(4), 0);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(file_table_test, lock_and_unlock) {
  write_file("l.bin", std::string(1024, 'l'));
  ASSERT_EQ(open("l.bin", binary_mode, 1), 0u);
  ASSERT_EQ(open("l.bin", binary_mode, 2), 0u);
  ASSERT_EQ(open("l.bin", random_mode, 3, 100, true), 0u);
  file_lock_range(1, 10, 20, 3);  // bytes 9..19
  EXPECT_EQ(take_error(), 0u);
  file_lock_range(2, 20, 0, 1);  // byte 19 alone
  EXPECT_EQ(take_error(), 70u);
  file_lock_range(2, 501, 0, 1);  // byte 500
  EXPECT_EQ(take_error(), 0u);
  file_lock_range(3, 1, 0, 1);  // record 1: bytes 0..99
  EXPECT_EQ(take_error(), 70u);
  file_lock_range(3, 3, 0, 1);  // record 3: bytes 200..299
  EXPECT_EQ(take_error(), 0u);
  file_unlock_range(1, 10, 20, 3);
  EXPECT_EQ(take_error(), 0u);
  file_lock_range(3, 1, 0, 1);
  EXPECT_EQ(take_error(), 0u);
  // the whole file: meets #2's byte 500 and #3's records
  file_lock_range(1, 0, 0, 0);
  EXPECT_EQ(take_error(), 70u);
  // bad ranges
  file_lock_range(1, 0, 5, 1);
  EXPECT_EQ(take_error(), 5u);
  file_lock_range(1, 5, 0, 2);
  EXPECT_EQ(take_error(), 5u);
  // a record whose last byte lies beyond the largest offset
  ASSERT_EQ(open("l.bin", random_mode, 4, 3, true), 0u);
  file_lock_range(4, INT64_MAX / 3 + 1, 0, 1);
  EXPECT_EQ(take_error(), 5u);
  file_lock_range(6, 1, 1, 3);
  EXPECT_EQ(take_error(), 52u);
}

TEST_F(file_table_test, byte_transfers) {
  write_file("t.bin", "0123456789");
  ASSERT_EQ(open("t.bin", binary_mode, 1), 0u);
  ASSERT_EQ(open("t.bin", input_mode, 2), 0u);
  char buffer[8] = {};
  file_read_bytes(1, 7, buffer, 5);  // runs into the end: no error
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(file_bytes_read(), 3);
  EXPECT_EQ(std::string(buffer, 5), std::string("789\0\0", 5));
  file_write_bytes(1, 0, "AB", 2);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(read_file("t.bin"), "AB23456789");
  file_write_bytes(2, 0, "x", 1);  // INPUT cannot write
  EXPECT_EQ(take_error(), 75u);
  file_read_bytes(3, 0, buffer, 1);
  EXPECT_EQ(take_error(), 52u);
  EXPECT_EQ(file_bytes_read(), 0);
  file_read_bytes(1, -1, buffer, -1);
  EXPECT_EQ(take_error(), 5u);
  plat_file_fail_next(plat_file_op::write, EIO);
  file_write_bytes(1, -1, "x", 1);
  EXPECT_EQ(take_error(), 75u);
}

TEST_F(file_table_test, drive_mapping_and_case_through_open) {
  std::filesystem::create_directories(folder_ / "Work");
  write_file("Work/list.csv", "a");
  write_file("Work/data.csv", "precious");
  setenv("WCMERGE_DRIVE_D", folder_.c_str(), 1);
  file_open(str_from_cstring("d:\\WORK\\LIST.CSV"), input_mode, 0, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), 0u);
  // OUTPUT of a name that exists in another case empties that file.
  file_open(str_from_cstring("D:\\work\\DATA.CSV"), output_mode, 0, 0, 2, 0, 0);
  EXPECT_EQ(take_error(), 0u);
  print_line(2, "new");
  file_close(2, 1);
  EXPECT_EQ(read_file("Work/data.csv"), "new\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "Work"),
                          std::filesystem::directory_iterator{}),
            2);
  file_open(str_from_cstring("D:\\missing\\x.csv"), input_mode, 0, 0, 3, 0, 0);
  EXPECT_EQ(take_error(), 76u);
  file_open(str_from_cstring("D:\\work"), input_mode, 0, 0, 3, 0, 0);
  EXPECT_EQ(take_error(), 70u);
  unsetenv("WCMERGE_DRIVE_D");
  file_open(str_from_cstring("D:\\work\\list.csv"), input_mode, 0, 0, 3, 0, 0);
  EXPECT_EQ(take_error(), 68u);
}

// Names typed on the screen are in its characters (code page 437); the
// disk's names are UTF-8. A name is converted unless it is UTF-8 already.
TEST_F(file_table_test, screen_characters_in_names) {
  std::filesystem::create_directories(folder_ /
                                      "Pr\xC3\xBC"
                                      "fung");  // "Prüfung"
  write_file(
      "Pr\xC3\xBC"
      "fung/Ma\xC3\x9F.csv",
      "a");  // "Maß.csv"
  setenv("WCMERGE_DRIVE_D", folder_.c_str(), 1);
  struct Case {
    const char* name;
    uint32_t want;
  };
  const Case cases[] = {
      {"D:\\Pr\x81"
       "fung\\Ma\xE1.csv",
       0},  // typed: ü is 0x81, ß is 0xE1
      {"D:\\PR\x9A"
       "FUNG\\MA\xE1.CSV",
       76},  // Ü (0x9A) is not ü ignoring ASCII case
      {"D:\\Pr\xC3\xBC"
       "fung\\Ma\xC3\x9F.csv",
       0},  // from a list saved as UTF-8
      {"D:\\Pr\x81"
       "fung\\Ma\xC3\x9F.csv",
       0},  // a typed folder and a name from a list saved as UTF-8
      {"D:\\Pr\xC3"
       "fung\\Ma\xE1.csv",
       76},  // neither: "├fung" is no folder here
  };
  for (const Case& c : cases) {
    file_open(str_from_cstring(c.name), input_mode, 0, 0, 1, 0, 0);
    EXPECT_EQ(take_error(), c.want) << c.name;
    file_close(1, 1);
  }
  // A new file gets the name the user sees: "Neuä.csv".
  file_open(str_from_cstring("D:\\Pr\x81"
                             "fung\\Neu\x84.csv"),
            output_mode, 0, 0, 2, 0, 0);
  EXPECT_EQ(take_error(), 0u);
  print_line(2, "x");
  file_close(2, 1);
  EXPECT_EQ(read_file("Pr\xC3\xBC"
                      "fung/Neu\xC3\xA4.csv"),
            "x\r\n");
  unsetenv("WCMERGE_DRIVE_D");
}

}  // namespace
