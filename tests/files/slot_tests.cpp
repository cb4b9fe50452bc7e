// The file handle layer: the file-number map, the slot table, open with its
// creation codes and device names, reads and writes with their codes, and
// the read-ahead cache staying invisible.
#include <unistd.h>

#include <cerrno>

#include "platform/plat_file.h"
#include "runtime/files/file_table.h"
#include "runtime/files/slot.h"
#include "tests/files/files_fixture.h"

namespace {

class slot_test : public files_fixture {
 protected:
  int32_t open_slot(const std::string& name, int32_t access, int32_t creation, int32_t lock = 0) {
    return slot_open(str_from_cstring(name.c_str()), access, lock, creation);
  }
};

TEST_F(slot_test, file_number_map) {
  EXPECT_EQ(file_number_check(0), -2);
  EXPECT_EQ(file_number_check(-3), -2);
  EXPECT_EQ(file_number_limit(), 0);
  EXPECT_EQ(file_number_first_free(), 1);
  EXPECT_EQ(file_number_check(20), 0);
  EXPECT_EQ(file_number_limit(), 20);
  for (int32_t n = 1; n <= 20; ++n) EXPECT_EQ(file_number_check(n), 0) << n;

  files_reset();
  write_file("a.txt", "");
  file_number_check(2);
  file_number_bind(1, open_slot(path("a.txt"), 1, 0));
  file_number_bind(2, open_slot(path("a.txt"), 1, 0));
  EXPECT_EQ(file_number_check(1), 1);
  EXPECT_EQ(file_number_first_free(), 3);
  EXPECT_EQ(file_number_limit(), 2);  // first_free does not grow the map
  slot_close(file_number_slot(1));
  EXPECT_EQ(file_number_first_free(), 1);
}

TEST_F(slot_test, released_slots_are_reused_last_first_with_new_ids) {
  write_file("a.txt", "");
  int32_t a = open_slot(path("a.txt"), 1, 0);
  int32_t b = open_slot(path("a.txt"), 1, 0);
  int64_t id_a = slot_at(a).slot_id, id_b = slot_at(b).slot_id;
  EXPECT_NE(id_a, id_b);
  EXPECT_EQ(slot_close(a), 0);
  EXPECT_EQ(slot_close(b), 0);
  EXPECT_EQ(slot_close(b), -2);  // closing twice changes nothing
  EXPECT_EQ(open_slot(path("a.txt"), 1, 0), b);
  EXPECT_EQ(open_slot(path("a.txt"), 1, 0), a);
  EXPECT_GT(slot_at(b).slot_id, id_b);
  EXPECT_GT(slot_at(a).slot_id, slot_at(b).slot_id);
  EXPECT_EQ(slot_count(), 2);
  // A failed open gives its slot back.
  EXPECT_EQ(open_slot(path("none.txt"), 1, 0), -5);
  EXPECT_EQ(open_slot(path("b.txt"), 1, 1), 2);
}

TEST_F(slot_test, short_read_at_end_of_file) {
  write_file("ab.txt", "ab");
  int32_t s = open_slot(path("ab.txt"), 1, 0);
  uint8_t buffer[4] = {7, 7, 7, 7};
  ASSERT_EQ(slot_read(s, -1, buffer, 2), 0);
  buffer[0] = 9;
  EXPECT_EQ(slot_read(s, -1, buffer, 1), -10);
  EXPECT_EQ(slot_last_read_count(), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(slot_past_end(s), 1);
  EXPECT_EQ(slot_tell(s), 2);
  EXPECT_EQ(slot_at_end(s), 1);
  // Part of a request: delivered bytes count, the rest is zero-filled.
  EXPECT_EQ(slot_read(s, 1, buffer, 4), -10);
  EXPECT_EQ(slot_last_read_count(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("b\0\0\0", 4));
  EXPECT_EQ(slot_read(s, 0, buffer, 1), 0);
  EXPECT_EQ(slot_past_end(s), 0);
  EXPECT_EQ(slot_read(s, -1, buffer, -1), -4);
  EXPECT_EQ(slot_seek(s, -5), -4);
  EXPECT_EQ(slot_write(s, -1, "x", 1), -3);
  EXPECT_EQ(slot_read(99, -1, buffer, 1), -2);
}

TEST_F(slot_test, creation_codes) {
  write_file("ten.txt", "0123456789");
  int32_t s = open_slot(path("ten.txt"), 2, create_truncate);
  ASSERT_GE(s, 0);
  EXPECT_EQ(slot_size(s), 0);
  slot_close(s);
  EXPECT_EQ(read_file("ten.txt"), "");

  // Creation 1 keeps the contents and creates missing files.
  write_file("keep.txt", "abc");
  s = open_slot(path("keep.txt"), 3, create_always);
  EXPECT_EQ(slot_size(s), 3);
  EXPECT_EQ(open_slot(path("new.txt"), 3, create_always), s + 1);
  EXPECT_TRUE(exists("new.txt"));
  EXPECT_EQ(open_slot(path("never.txt"), 1, create_never), -5);
  EXPECT_FALSE(exists("never.txt"));
}

// OUTPUT empties a file another slot has open, for that slot too: it is
// cut in place rather than given a new file under its name.
TEST_F(slot_test, an_output_open_on_another_slot_is_emptied_for_both) {
  write_file("both.txt", "0123456789");
  const int32_t appender = open_slot(path("both.txt"), 2, create_always);
  ASSERT_GE(appender, 0);
  const int32_t output = open_slot(path("BOTH.TXT"), 2, create_truncate);
  ASSERT_GE(output, 0);
  EXPECT_EQ(slot_size(appender), 0);
  EXPECT_EQ(read_file("both.txt"), "");
  EXPECT_EQ(slot_write(appender, 0, "ab", 2), 0);
  EXPECT_EQ(read_file("both.txt"), "ab");
  EXPECT_EQ(slot_write(output, -1, "xyz", 3), 0);
  EXPECT_EQ(slot_close(output), 0);
  EXPECT_EQ(read_file("both.txt"), "xyz");
}

TEST_F(slot_test, creation_3_falls_back_to_read_only_then_write_only) {
  write_file("ro.txt", "abc");
  plat_file_fail_next(plat_file_op::open, EACCES);  // read-write refused once
  int32_t s = open_slot(path("ro.txt"), 3, create_fallback);
  ASSERT_GE(s, 0);
  EXPECT_EQ(slot_at(s).can_read, 1);
  EXPECT_EQ(slot_at(s).can_write, 0);
  slot_close(s);

  // Creation 1 (an explicit access) never falls back.
  plat_file_fail_next(plat_file_op::open, EACCES);
  EXPECT_EQ(open_slot(path("ro.txt"), 3, create_always), -7);
}

TEST_F(slot_test, sharing_denied_by_another_opener) {
  write_file("x.txt", "abc");
  int32_t holder = open_slot(path("x.txt"), 3, create_always, 3);
  ASSERT_GE(holder, 0);
  EXPECT_EQ(slot_at(holder).lock_read, 1);
  EXPECT_EQ(slot_at(holder).lock_write, 1);
  EXPECT_EQ(open_slot(path("x.txt"), 1, create_never), -7);
  slot_close(holder);
  EXPECT_GE(open_slot(path("x.txt"), 1, create_never), 0);
}

TEST_F(slot_test, device_names) {
  int32_t s = open_slot("scrn:data.txt", 2, create_truncate);
  ASSERT_GE(s, 0);
  EXPECT_EQ(slot_is_live(s), 1);
  EXPECT_EQ(slot_at(s).is_screen, 1);
  EXPECT_EQ(slot_size(s), -4);
  EXPECT_EQ(slot_close(s), 0);
  EXPECT_EQ(slot_is_live(s), 0);
  EXPECT_FALSE(exists("data.txt"));

  struct Case {
    const char* name;
    int32_t want;
  };
  const Case cases[] = {
      {"COM:", -11}, {"COM300:", -11},    {"com0256:", -5}, {"COM1:", -8},  {"com2:9600,N,8,1", -8},
      {"COM0:", -5}, {"COMMAND.TXT", -5}, {"COM1", -5},     {"COM1x:", -5},
  };
  std::filesystem::current_path(folder_);
  for (const Case& c : cases) EXPECT_EQ(open_slot(c.name, 1, create_never), c.want) << c.name;
}

TEST_F(slot_test, forward_slashes_and_relative_names) {
  std::filesystem::create_directories(folder_ / "a/b");
  write_file("a/b/c.txt", "deep");
  std::filesystem::current_path(folder_);
  int32_t s = open_slot("a/b/c.txt", 1, create_never);
  ASSERT_GE(s, 0);
  EXPECT_EQ(slot_size(s), 4);
  EXPECT_GE(open_slot("A\\B\\C.TXT", 1, create_never), 0);
}

TEST_F(slot_test, write_codes) {
  int32_t s = open_slot(path("w.txt"), 3, create_truncate);
  EXPECT_EQ(slot_write(s, -1, "", 0), 0);
  EXPECT_EQ(slot_write(s, -1, "abc", 3), 0);
  EXPECT_EQ(slot_tell(s), 3);
  // A short write (a full disk) is undone: nothing of it stays.
  plat_file_short_next_write(1);
  EXPECT_EQ(slot_write(s, -1, "def", 3), -12);
  EXPECT_EQ(slot_tell(s), 3);
  EXPECT_EQ(read_file("w.txt"), "abc");
  EXPECT_EQ(slot_write(s, -1, "d", 1), 0);
  plat_file_fail_next(plat_file_op::write, EACCES);
  EXPECT_EQ(slot_write(s, -1, "g", 1), -7);
  plat_file_fail_next(plat_file_op::write, ENOSPC);
  EXPECT_EQ(slot_write(s, -1, "g", 1), -12);
  plat_file_fail_next(plat_file_op::write, EIO);
  EXPECT_EQ(slot_write(s, -1, "g", 1), -9);
  plat_file_fail_next(plat_file_op::seek, EIO);
  EXPECT_EQ(slot_seek(s, 1), -3);
  EXPECT_EQ(slot_tell(s), 4);
  plat_file_fail_next(plat_file_op::size, EIO);
  EXPECT_EQ(slot_size(s), -3);
  EXPECT_EQ(slot_write(s, 0, "Z", 1), 0);
  EXPECT_EQ(read_file("w.txt"), "Zbcd");
  EXPECT_EQ(slot_lock(s, -2, 3), -4);
  EXPECT_EQ(slot_lock(s, 0, -2), -4);
  EXPECT_EQ(slot_lock(s, -1, -1), 0);
  EXPECT_EQ(slot_unlock(s, -1, -1), 0);
}

TEST_F(slot_test, read_failures) {
  write_file("r.txt", std::string(100, 'r'));
  int32_t s = open_slot(path("r.txt"), 1, create_never);
  uint8_t buffer[10];
  plat_file_fail_next(plat_file_op::read, EACCES);
  EXPECT_EQ(slot_read(s, -1, buffer, 10), -7);
  plat_file_fail_next(plat_file_op::read, EIO);
  EXPECT_EQ(slot_read(s, -1, buffer, 10), -9);
  EXPECT_EQ(slot_tell(s), 0);
}

// The read-ahead cache: what a read delivers is what the file holds now.
TEST_F(slot_test, read_ahead_never_shows_stale_bytes) {
  write_file("c.txt", "abcdef");
  int32_t reader = open_slot(path("c.txt"), 1, create_never);
  int32_t writer = open_slot(path("c.txt"), 2, create_always);
  uint8_t byte = 0;
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(byte, 'a');
  // A write on another slot of the same file is seen at once.
  ASSERT_EQ(slot_write(writer, 1, "B", 1), 0);
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(byte, 'B');
  // Bytes added after the cache was filled are read from the OS.
  uint8_t rest[4];
  ASSERT_EQ(slot_read(reader, -1, rest, 4), 0);
  ASSERT_EQ(slot_write(writer, 6, "gh", 2), 0);
  ASSERT_EQ(slot_read(reader, -1, rest, 3), -10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), 3), std::string("gh\0", 3));
  // Seeks inside and outside the cache keep the position exact.
  EXPECT_EQ(slot_seek(reader, 2), 0);
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(byte, 'c');
  EXPECT_EQ(slot_tell(reader), 3);
  EXPECT_EQ(slot_seek(reader, 100000), 0);
  EXPECT_EQ(slot_read_byte(reader, byte), -10);
  EXPECT_EQ(slot_tell(reader), 100000);
}

// A file open for reading is never emptied under its reader, under any
// name; once the reader is closed it may be.
TEST_F(slot_test, a_file_being_read_is_not_emptied) {
  write_file("e.txt", "abcdef");
  ASSERT_EQ(::symlink(path("e.txt").c_str(), path("alias.txt").c_str()), 0);
  int32_t reader = open_slot(path("e.txt"), 1, create_never);
  uint8_t byte = 0;
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(open_slot(path("E.TXT"), 2, create_truncate), -7);
  EXPECT_EQ(open_slot(path("alias.txt"), 2, create_truncate), -7);
  EXPECT_EQ(read_file("e.txt"), "abcdef");
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(byte, 'b');
  slot_close(reader);
  EXPECT_GE(open_slot(path("e.txt"), 2, create_truncate), 0);
  EXPECT_EQ(read_file("e.txt"), "");
}

// The file is told by identity, not by name: a write through another name
// of the same file (another letter case, a symbolic link) is seen too, while a
// write to another file leaves the read-ahead alone.
TEST_F(slot_test, read_ahead_follows_the_file_under_any_name) {
  write_file("f.txt", "abcdef");
  write_file("other.txt", "xyz");
  ASSERT_EQ(::symlink(path("f.txt").c_str(), path("link.txt").c_str()), 0);
  int32_t reader = open_slot(path("f.txt"), 1, create_never);
  int32_t by_case = open_slot(path("F.TXT"), 2, create_always);
  int32_t by_link = open_slot(path("link.txt"), 2, create_always);
  int32_t other = open_slot(path("other.txt"), 2, create_always);
  uint8_t byte = 0;
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  ASSERT_EQ(slot_write(other, 0, "Q", 1), 0);
  ASSERT_EQ(slot_write(by_case, 1, "B", 1), 0);
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(byte, 'B');
  ASSERT_EQ(slot_write(by_link, 2, "C", 1), 0);
  ASSERT_EQ(slot_read_byte(reader, byte), 0);
  EXPECT_EQ(byte, 'C');
}

TEST_F(slot_test, large_reads_cross_the_cache) {
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  write_file("big.bin", big);
  int32_t s = open_slot(path("big.bin"), 1, create_never);
  uint8_t byte = 0;
  for (int i = 0; i < 10; ++i) slot_read_byte(s, byte);
  std::string rest(big.size() - 10, '?');
  ASSERT_EQ(slot_read(s, -1, rest.data(), static_cast<int64_t>(rest.size())), 0);
  EXPECT_EQ(rest, big.substr(10));
  EXPECT_EQ(slot_tell(s), 100000);
  EXPECT_EQ(slot_last_read_count(), 99990);
}

}  // namespace

namespace {

// The write of a buffer of PRINT # statements fails (reserved room on a
// disk that still cannot take it, or an I/O error): the statements before
// the buffer stay, none of the buffer's is left cut, and the next statement
// follows the last whole one.
TEST_F(slot_test, failed_buffer_write_is_undone) {
  struct Case {
    const char* what;
    int error;             // fail_next with this error, or
    uint32_t short_bytes;  // stop the write after these bytes (error 0)
    int32_t want;
  };
  const Case cases[] = {
      {"I/O error", EIO, 0, handle_io_failure},    {"full disk", ENOSPC, 0, handle_disk_full},
      {"cut in a line", 0, 10, handle_disk_full},  {"cut at a line end", 0, 7, handle_disk_full},
      {"nothing written", 0, 0, handle_disk_full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t s = open_slot(path("out.txt"), 2, create_truncate);
    ASSERT_GE(s, 0);
    auto print = [&](const std::string& line) {
      const plat_file_piece pieces[2] = {{line.data(), static_cast<uint32_t>(line.size())},
                                         {"\r\n", 2}};
      return slot_print(s, pieces, 2);
    };
    ASSERT_EQ(print("row 1"), 0);
    ASSERT_EQ(slot_flush_all(), 0);
    const int64_t written = slot_tell(s);
    ASSERT_EQ(print("row 2"), 0);
    ASSERT_EQ(print("row 3"), 0);
    if (c.error != 0)
      plat_file_fail_next(plat_file_op::write_reserved, c.error);
    else
      plat_file_short_next(plat_file_op::write_reserved, c.short_bytes);
    const int32_t code = slot_flush_all();
    if (code == 0) {
      plat_file_faults_clear();
      slot_close(s);
      GTEST_SKIP() << "no disk room can be reserved here: statements are not buffered";
    }
    EXPECT_EQ(code, c.want);
    EXPECT_EQ(slot_tell(s), written);
    EXPECT_EQ(print("row 4"), 0);
    EXPECT_EQ(slot_close(s), 0);
    EXPECT_EQ(read_file("out.txt"), "row 1\r\nrow 4\r\n");
  }
}

}  // namespace
