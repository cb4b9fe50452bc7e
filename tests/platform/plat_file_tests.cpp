// The operating-system file layer: error translation, drive letters,
// names matched ignoring case, sharing, emptying a file, byte-range locks and
// injected faults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_file_path.h"
#include "platform/plat_whole_file.h"
#include "tests/files/files_fixture.h"

namespace {

TEST(plat_file_code, translates_system_errors) {
  struct Case {
    int error;
    int32_t want;
  };
  const Case cases[] = {
      // missing file, missing folder
      {ENOENT, -5},
      {ENOTDIR, -6},
      // access, read-only media, directories, sharing and lock conflicts,
      // a name leading outside its drive's folder
      {EACCES, -7},
      {EPERM, -7},
      {EROFS, -7},
      {EISDIR, -7},
      {EAGAIN, -7},
      {EBUSY, -7},
      {EXDEV, -7},
      // devices that are not there
      {ENXIO, -8},
      {ENODEV, -8},
      // too many open files, I/O faults, a file too large
      {EMFILE, -9},
      {ENFILE, -9},
      {EIO, -9},
      {EFBIG, -9},
      // no space, no inodes or quota left
      {ENOSPC, -12},
      {EDQUOT, -12},
  };
  for (const Case& c : cases) EXPECT_EQ(plat_file_code(c.error, -99), c.want) << c.error;
  // Anything else is the caller's fallback.
  for (int other : {EINVAL, ELOOP, ESPIPE}) {
    EXPECT_EQ(plat_file_code(other, handle_not_found), handle_not_found) << other;
    EXPECT_EQ(plat_file_code(other, handle_io_failure), handle_io_failure) << other;
  }
}

class plat_file_test : public files_fixture {
 protected:
  void TearDown() override {
    unsetenv("WCMERGE_DRIVE_Q");
    unsetenv("WCMERGE_DRIVE_C");
    files_fixture::TearDown();
  }
  // Opens and closes at once; returns the open result.
  int32_t try_open(const std::string& name, uint32_t access, int32_t disposition) {
    plat_file_handle handle = plat_file_no_handle;
    int32_t code = plat_file_open(name.c_str(), access, 3, disposition, handle);
    if (code == 0) plat_file_close(handle);
    return code;
  }
  // The test folder written the way a user of drive C: writes it.
  std::string on_drive_c(const std::string& name) {
    std::string native = path(name);
    for (char& c : native)
      if (c == '/') c = '\\';
    return "C:" + native;
  }
};

TEST_F(plat_file_test, drive_letters_map_to_folders) {
  std::filesystem::create_directories(folder_ / "sub");
  write_file("sub/data.txt", "x");
  setenv("WCMERGE_DRIVE_Q", folder_.c_str(), 1);

  EXPECT_EQ(try_open("q:\\sub\\data.txt", plat_file_access_read, plat_file_open_existing), 0);
  EXPECT_EQ(try_open("Q:/sub/data.txt", plat_file_access_read, plat_file_open_existing), 0);
  // C: is the root unless moved.
  EXPECT_EQ(try_open(on_drive_c("sub/data.txt"), plat_file_access_read, plat_file_open_existing),
            0);
  setenv("WCMERGE_DRIVE_C", folder_.c_str(), 1);
  EXPECT_EQ(try_open("c:\\sub\\data.txt", plat_file_access_read, plat_file_open_existing), 0);
  // A letter without a folder is a missing drive.
  unsetenv("WCMERGE_DRIVE_J");
  EXPECT_EQ(try_open("J:\\data.txt", plat_file_access_read, plat_file_open_always), -8);
}

// ".." is taken by name and stops at the top of the drive, as on a real
// drive: a name never reaches files beside the drive's folder.
TEST_F(plat_file_test, dot_dot_stays_on_the_drive) {
  std::filesystem::create_directories(folder_ / "drive" / "sub");
  write_file("drive/data.txt", "in");
  write_file("beside.txt", "out");
  setenv("WCMERGE_DRIVE_Q", (folder_ / "drive").c_str(), 1);
  struct Case {
    const char* name;
    std::string want;  // "" = no such file
  };
  const Case cases[] = {
      {"Q:\\..\\beside.txt", ""},
      {"Q:\\sub\\..\\..\\beside.txt", ""},
      {"Q:..\\beside.txt", ""},
      {"Q:\\..\\data.txt", path("drive/data.txt")},
      {"Q:\\sub\\..\\.\\data.txt", path("drive/data.txt")},
      {"Q:\\missing\\..\\data.txt", path("drive/data.txt")},
  };
  for (const Case& c : cases) {
    plat_path found;
    ASSERT_EQ(plat_path_resolve(c.name, found), 0) << c.name;
    EXPECT_EQ(found.exists, !c.want.empty()) << c.name << " -> " << found.path;
    if (!c.want.empty()) {
      EXPECT_EQ(found.path, c.want) << c.name;
    }
  }
  // Without a drive, ".." leaves the working directory as usual.
  std::filesystem::current_path(folder_ / "drive");
  plat_path found;
  ASSERT_EQ(plat_path_resolve("..\\beside.txt", found), 0);
  EXPECT_TRUE(found.exists);
}

TEST_F(plat_file_test, names_match_ignoring_case) {
  std::filesystem::create_directories(folder_ / "Curves");
  write_file("Curves/Run1.CSV", "1,2\r\n");
  setenv("WCMERGE_DRIVE_Q", folder_.c_str(), 1);

  plat_path found;
  ASSERT_EQ(plat_path_resolve("Q:\\CURVES\\run1.csv", found), 0);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, path("Curves/Run1.CSV"));

  // A new file lands in the matched folder with the name as written.
  ASSERT_EQ(plat_path_resolve("Q:\\curves\\New.Txt", found), 0);
  EXPECT_FALSE(found.exists);
  EXPECT_EQ(found.path, path("Curves/New.Txt"));

  // An exact match wins over a case-insensitive one.
  write_file("Curves/run1.csv", "exact");
  ASSERT_EQ(plat_path_resolve("Q:\\Curves\\run1.csv", found), 0);
  EXPECT_EQ(found.path, path("Curves/run1.csv"));
}

// The folder listing the lookup keeps must follow the folder: files made by
// someone else and files this process creates are both found by any case.
TEST_F(plat_file_test, case_lookup_follows_the_folder) {
  setenv("WCMERGE_DRIVE_Q", folder_.c_str(), 1);
  plat_path found;
  ASSERT_EQ(plat_path_resolve("Q:\\late.csv", found), 0);
  EXPECT_FALSE(found.exists);

  write_file("LATE.CSV", "made elsewhere");
  ASSERT_EQ(plat_path_resolve("Q:\\late.csv", found), 0);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, path("LATE.CSV"));

  plat_file_handle handle = plat_file_no_handle;
  ASSERT_EQ(
      plat_file_open("Q:\\Ours.csv", plat_file_access_write, 3, plat_file_open_always, handle), 0);
  plat_file_close(handle);
  ASSERT_EQ(plat_path_resolve("Q:\\OURS.CSV", found), 0);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, path("Ours.csv"));

  std::filesystem::remove(path("LATE.CSV"));
  ASSERT_EQ(plat_path_resolve("Q:\\late.csv", found), 0);
  EXPECT_FALSE(found.exists);
}

TEST_F(plat_file_test, open_failures) {
  std::filesystem::create_directories(folder_ / "dir");
  write_file("plain.txt", "x");
  struct Case {
    std::string name;
    int32_t disposition;
    int32_t want;
  };
  const Case cases[] = {
      {path("missing.txt"), plat_file_open_existing, -5},
      {path("nofolder/x.txt"), plat_file_open_always, -6},
      {path("plain.txt/x.txt"), plat_file_open_always, -6},  // a file on the way
      {path("dir"), plat_file_open_existing, -7},            // a folder, refused at open
      {path("DIR"), plat_file_open_always, -7},
      {path("missing.txt"), plat_file_truncate_existing, -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(try_open(c.name, plat_file_access_read | plat_file_access_write, c.disposition),
              c.want)
        << c.name;
  EXPECT_FALSE(exists("missing.txt"));
}

TEST_F(plat_file_test, sharing_denials_bind_other_openers) {
  write_file("shared.txt", "abc");
  std::string name = path("shared.txt");
  plat_file_handle first = plat_file_no_handle;
  // Opened for reading, denying writes to others.
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_read, plat_file_share_read,
                           plat_file_open_existing, first),
            0);
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing), 0);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_open_existing), -7);
  EXPECT_EQ(try_open(name, plat_file_access_read | plat_file_access_write, plat_file_open_existing),
            -7);
  // A newcomer may not deny what the first one already does.
  plat_file_handle second = plat_file_no_handle;
  EXPECT_EQ(plat_file_open(name.c_str(), plat_file_access_read, plat_file_share_write,
                           plat_file_open_existing, second),
            -7);
  plat_file_close(first);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_open_existing), 0);

  // A write-only holder denying everything keeps readers and writers out.
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_write, 0, plat_file_open_existing, first),
            0);
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing), -7);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_open_existing), -7);
  plat_file_close(first);
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing), 0);
}

TEST_F(plat_file_test, truncation_waits_for_the_sharing_check) {
  write_file("keep.txt", "precious");
  std::string name = path("keep.txt");
  plat_file_handle holder = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_read, 0, plat_file_open_existing, holder),
            0);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_truncate_existing), -7);
  plat_file_close(holder);
  EXPECT_EQ(read_file("keep.txt"), "precious");
}

// Emptying a file about to be written anew: a new empty file takes the
// name, with the permission bits and the sharing claims of the old one.
TEST_F(plat_file_test, emptying_gives_the_name_an_empty_file_under_the_same_rules) {
  write_file("out.csv", "9,earlier run\r\n");
  ASSERT_EQ(::chmod(path("out.csv").c_str(), 0640), 0);
  const std::string name = path("out.csv");
  plat_file_handle h = plat_file_no_handle;
  // Writing, and denying writes to others.
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_write, plat_file_share_read,
                           plat_file_open_always, h),
            0);
  ASSERT_EQ(plat_file_empty(h, plat_file_access_write, plat_file_share_read), 0);
  EXPECT_EQ(read_file("out.csv"), "");
  EXPECT_FALSE(exists("out.csv.part"));
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_open_existing), -7);
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing), 0);
  const plat_file_piece row[] = {{"1,2\r\n", 5}};
  uint32_t done = 0;
  EXPECT_EQ(plat_file_write(h, row, 1, done), 0);
  EXPECT_EQ(read_file("out.csv"), "1,2\r\n");
  plat_file_close(h);

  // No new file beside it (every name a part file may take is a folder):
  // cut in place.
  for (const char* taken :
       {"out.csv.part", "out.csv.1.part", "out.csv.2.part", "out.csv.3.part", "out.csv.4.part",
        "out.csv.5.part", "out.csv.6.part", "out.csv.7.part", "out.csv.8.part", "out.csv.9.part"})
    std::filesystem::create_directories(folder_ / taken);
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_write, 3, plat_file_open_always, h), 0);
  const uint64_t identity = plat_file_identity(h);
  ASSERT_EQ(plat_file_empty(h, plat_file_access_write, 3), 0);
  EXPECT_EQ(plat_file_identity(h), identity);
  EXPECT_EQ(read_file("out.csv"), "");
  plat_file_close(h);

  // An injected fault leaves the file as it was.
  write_file("kept.csv", "kept");
  ASSERT_EQ(
      plat_file_open(path("kept.csv").c_str(), plat_file_access_write, 3, plat_file_open_always, h),
      0);
  plat_file_fail_next(plat_file_op::truncate, EIO);
  EXPECT_EQ(plat_file_empty(h, plat_file_access_write, 3), -9);
  plat_file_close(h);
  EXPECT_EQ(read_file("kept.csv"), "kept");
}

// The old files are closed beside the caller, a few at a time, or by the
// caller once many wait: every one is closed in the end.
TEST_F(plat_file_test, emptied_files_are_all_closed) {
  // Descriptors of this process still on a file of the test folder that
  // has lost its name.
  const std::string folder = std::filesystem::canonical(folder_).string();
  auto old_files_open = [&folder] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ignored;
      const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
      const std::string gone = " (deleted)";
      count += target.rfind(folder, 0) == 0 && target.size() > gone.size() &&
               target.compare(target.size() - gone.size(), gone.size(), gone) == 0;
    }
    return count;
  };
  std::vector<plat_file_handle> handles;
  for (int i = 0; i < 150; ++i) {  // more than may wait for the closing threads
    const std::string name = "f" + std::to_string(i) + ".csv";
    write_file(name, std::string(10000, 'x'));
    plat_file_handle h = plat_file_no_handle;
    ASSERT_EQ(
        plat_file_open(path(name).c_str(), plat_file_access_write, 3, plat_file_open_always, h), 0);
    ASSERT_EQ(plat_file_empty(h, plat_file_access_write, 3), 0);
    handles.push_back(h);
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (old_files_open() != 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(old_files_open(), 0);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(read_file("f" + std::to_string(i) + ".csv"), "") << i;
  for (plat_file_handle h : handles) plat_file_close(h);
}

// The room of an emptied file comes back also while another program holds
// it open: the old file is cut to nothing, not only given up by name.
TEST_F(plat_file_test, emptying_gives_the_room_back_while_a_reader_holds_the_file) {
  write_file("held.csv", std::string(1 << 20, 'x'));
  const int reader = ::open(path("held.csv").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  plat_file_handle h = plat_file_no_handle;
  ASSERT_EQ(
      plat_file_open(path("held.csv").c_str(), plat_file_access_write, 3, plat_file_open_always, h),
      0);
  ASSERT_EQ(plat_file_empty(h, plat_file_access_write, 3), 0);
  EXPECT_EQ(read_file("held.csv"), "");
  struct stat info {};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::fstat(reader, &info) == 0 && info.st_blocks != 0 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(info.st_blocks, 0);
  ::close(reader);
  plat_file_close(h);
}

// A part file takes the first free name beside its output; what a killed
// run left is removed, what it did not make (a folder, a link, a file with
// another name) is left alone; a name too long for the ending is
// shortened; with no name free the part file is refused.
TEST_F(plat_file_test, part_files_take_a_free_name_beside_the_output) {
  namespace fs = std::filesystem;
  auto part_for = [&](const std::string& output, std::string& made) -> int32_t {
    plat_file_handle target = plat_file_no_handle, part = plat_file_no_handle;
    EXPECT_EQ(plat_file_open(path(output).c_str(), plat_file_access_write, 3, plat_file_open_always,
                             target),
              0);
    const int32_t code = plat_whole_open_part(target, part);
    made.clear();
    if (code == 0) {
      made = fs::read_symlink("/proc/self/fd/" + std::to_string(part)).filename().string();
      plat_whole_discard_part(part);
    }
    plat_file_close(target);
    return code;
  };
  std::string made;
  write_file("out.csv", "old");
  // Left by killed runs: removed, and the first name is taken.
  write_file("out.csv.part", "cut li");
  write_file("out.csv.4.part", "cut li");
  EXPECT_EQ(part_for("out.csv", made), 0);
  EXPECT_EQ(made, "out.csv.part");
  EXPECT_FALSE(exists("out.csv.4.part"));
  // Not the run's to remove: a folder, a link (its file kept), a file with
  // two names.
  fs::create_directory(folder_ / "out.csv.part");
  write_file("elsewhere.txt", "keep");
  fs::create_symlink(folder_ / "elsewhere.txt", folder_ / "out.csv.1.part");
  write_file("two.txt", "keep");
  fs::create_hard_link(folder_ / "two.txt", folder_ / "out.csv.2.part");
  EXPECT_EQ(part_for("out.csv", made), 0);
  EXPECT_EQ(made, "out.csv.3.part");
  EXPECT_EQ(read_file("elsewhere.txt"), "keep");
  EXPECT_EQ(read_file("out.csv.2.part"), "keep");
  EXPECT_TRUE(fs::is_directory(folder_ / "out.csv.part"));
  EXPECT_EQ(read_file("out.csv"), "old");
  // Every name taken: refused, the output as it was.
  for (int n = 3; n <= 9; ++n)
    fs::create_directory(folder_ / ("out.csv." + std::to_string(n) + ".part"));
  EXPECT_EQ(part_for("out.csv", made), -7);
  EXPECT_EQ(read_file("out.csv"), "old");
  // A failure to make the file (injected) fails it, the output as it was.
  write_file("full.csv", "old");
  plat_whole_fail_next(plat_whole_op::create, ENOSPC);
  EXPECT_EQ(part_for("full.csv", made), -12);
  EXPECT_FALSE(exists("full.csv.part"));
  EXPECT_EQ(read_file("full.csv"), "old");
  // A name of 255 bytes has no room for ".part": its first bytes and a check.
  const std::string long_name = std::string(251, 'n') + ".csv";
  write_file(long_name, "old");
  EXPECT_EQ(part_for(long_name, made), 0);
  EXPECT_LE(made.size(), 255u);
  EXPECT_EQ(made.substr(0, 200), long_name.substr(0, 200));
  EXPECT_EQ(made.substr(made.size() - 5), ".part");
}

// Replacing: the part file takes the name once its data are on disk; the
// work is done beside the caller, and settling waits for it and says
// whether it failed (then the name keeps the old file and the part file
// stays).
TEST_F(plat_file_test, replacing_syncs_and_settling_reports_a_failure) {
  auto replace = [&](const std::string& output, const std::string& text) {
    plat_file_handle target = plat_file_no_handle, part = plat_file_no_handle;
    EXPECT_EQ(plat_file_open(path(output).c_str(), plat_file_access_write, 3, plat_file_open_always,
                             target),
              0);
    EXPECT_EQ(plat_whole_open_part(target, part), 0);
    const plat_file_piece piece[] = {{text.data(), static_cast<uint32_t>(text.size())}};
    uint32_t done = 0;
    EXPECT_EQ(plat_file_write(part, piece, 1, done), 0);
    return plat_whole_replace(part, target);
  };
  write_file("a.csv", "old");
  ASSERT_EQ(replace("a.csv", "new\r\n"), 0);
  // An open of the output meets the new file.
  plat_file_handle h = plat_file_no_handle;
  ASSERT_EQ(
      plat_file_open(path("a.csv").c_str(), plat_file_access_read, 3, plat_file_open_existing, h),
      0);
  char bytes[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(plat_file_read(h, bytes, sizeof bytes, got), 0);
  EXPECT_EQ(std::string(bytes, got), "new\r\n");
  plat_file_close(h);
  std::string failed = "?";
  EXPECT_EQ(plat_whole_settle(failed), 0);
  EXPECT_EQ(failed, "");
  EXPECT_FALSE(exists("a.csv.part"));

  // Each step failed in turn: before the rename the name keeps the old
  // file and the part file stays; a failed folder sync comes after it.
  struct fault_case {
    plat_whole_op op;
    int error;
    const char* output;
    const char* left;  // what the output's name holds
    bool part_stays;
  };
  const fault_case cases[] = {
      {plat_whole_op::sync, EIO, "b.csv", "old", true},
      {plat_whole_op::rename, EACCES, "c.csv", "old", true},
      {plat_whole_op::sync_folder, EIO, "d.csv", "new\r\n", false},
  };
  for (const fault_case& c : cases) {
    write_file(c.output, "old");
    plat_whole_fail_next(c.op, c.error);
    ASSERT_EQ(replace(c.output, "new\r\n"), 0) << c.output;
    EXPECT_EQ(plat_whole_settle(failed), c.error == EIO ? -9 : -7) << c.output;
    EXPECT_EQ(plat_whole_last_error(), c.error) << c.output;
    EXPECT_EQ(std::filesystem::path(failed).filename(), c.output);
    EXPECT_EQ(read_file(c.output), c.left) << c.output;
    EXPECT_EQ(exists(std::string(c.output) + ".part"), c.part_stays) << c.output;
    if (c.part_stays) {
      EXPECT_EQ(read_file(std::string(c.output) + ".part"), "new\r\n");
    }
    EXPECT_EQ(plat_whole_settle(failed), 0) << c.output;  // reported once
  }
}

// A part file another writer still holds is no leftover: the next part
// file of the same output takes the next name and leaves it alone.
TEST_F(plat_file_test, a_held_part_file_is_not_taken_for_a_leftover) {
  write_file("out.csv", "old");
  plat_file_handle first_target = plat_file_no_handle, second_target = plat_file_no_handle;
  plat_file_handle first = plat_file_no_handle, second = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(path("out.csv").c_str(), plat_file_access_write, 3,
                           plat_file_open_always, first_target),
            0);
  ASSERT_EQ(plat_whole_open_part(first_target, first), 0);
  const plat_file_piece piece[] = {{"held", 4}};
  uint32_t done = 0;
  ASSERT_EQ(plat_file_write(first, piece, 1, done), 0);
  ASSERT_EQ(plat_file_open(path("out.csv").c_str(), plat_file_access_write, 3,
                           plat_file_open_always, second_target),
            0);
  ASSERT_EQ(plat_whole_open_part(second_target, second), 0);
  EXPECT_EQ(read_file("out.csv.part"), "held");
  EXPECT_TRUE(exists("out.csv.1.part"));
  plat_whole_discard_part(second);
  plat_whole_discard_part(first);
  plat_file_close(second_target);
  plat_file_close(first_target);
  EXPECT_FALSE(exists("out.csv.part"));
  EXPECT_FALSE(exists("out.csv.1.part"));
}

TEST_F(plat_file_test, byte_range_locks_conflict_between_handles) {
  write_file("locks.bin", std::string(100, 'x'));
  std::string name = path("locks.bin");
  plat_file_handle a = plat_file_no_handle, b = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, a), 0);
  ASSERT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, b), 0);
  ASSERT_EQ(plat_file_lock(a, 10, 10), 0);
  EXPECT_EQ(plat_file_lock(b, 19, 1), -7);
  EXPECT_EQ(plat_file_lock(b, 20, 5), 0);
  EXPECT_EQ(plat_file_unlock(a, 10, 10), 0);
  // A lock to the end of the range meets b's lock, but not b's own.
  EXPECT_EQ(plat_file_lock(a, 0, 0), -7);
  EXPECT_EQ(plat_file_lock(b, 0, 0), 0);
  plat_file_close(a);
  plat_file_close(b);
}

TEST_F(plat_file_test, injected_faults) {
  write_file("f.txt", "abcdef");
  std::string name = path("f.txt");
  plat_file_handle h = plat_file_no_handle;
  plat_file_fail_next(plat_file_op::open, EMFILE);
  EXPECT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, h), -9);
  EXPECT_EQ(plat_file_last_error(), EMFILE);
  ASSERT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, h), 0);

  char buffer[8] = {};
  uint32_t done = 0;
  plat_file_fail_next(plat_file_op::read, EIO);
  EXPECT_EQ(plat_file_read(h, buffer, 3, done), -9);
  EXPECT_EQ(plat_file_read(h, buffer, 3, done), 0);
  EXPECT_EQ(done, 3u);

  // A write stopped part-way by a full disk says so, with the count.
  const plat_file_piece xyz[] = {{"X", 1}, {"YZ", 2}};
  plat_file_short_next_write(2);
  EXPECT_EQ(plat_file_write(h, xyz, 2, done), -12);
  EXPECT_EQ(done, 2u);
  plat_file_fail_next(plat_file_op::write, ENOSPC);
  EXPECT_EQ(plat_file_write(h, xyz, 2, done), -12);
  EXPECT_EQ(done, 0u);
  plat_file_fail_next(plat_file_op::write, EIO);
  EXPECT_EQ(plat_file_write(h, xyz, 2, done), -9);
  EXPECT_EQ(plat_file_write(h, xyz, 1, done), 0);
  EXPECT_EQ(done, 1u);
  plat_file_close(h);
  EXPECT_EQ(read_file("f.txt"), "abcXYX");
}

}  // namespace
