// The Windows file layer on the real Win32 calls: GetLastError translated
// to the handle codes, drive letters (real drives and WCMERGE_DRIVE_X
// folders), sharing refusals and LockFile conflicts between handles, the
// part file that takes an output's place, and writes held to their folder;
// a finished temporary that another program reads, and the standard
// library's paths of UTF-8 names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/plat_file.h"
#include "platform/plat_file_path.h"
#include "platform/plat_fs.h"
#include "platform/plat_fs_path.h"
#include "platform/plat_stdio.h"
#include "platform/plat_whole_file.h"
#include "tests/files/files_fixture.h"

namespace {

TEST(plat_file_code_win32, translates_system_errors) {
  struct Case {
    DWORD error;
    int32_t want;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, -5}, {ERROR_PATH_NOT_FOUND, -6},    {ERROR_TOO_MANY_OPEN_FILES, -9},
      {ERROR_WRITE_FAULT, -9},    {ERROR_READ_FAULT, -9},        {ERROR_ACCESS_DENIED, -7},
      {ERROR_WRITE_PROTECT, -7},  {ERROR_SHARING_VIOLATION, -7}, {ERROR_LOCK_VIOLATION, -7},
      {ERROR_NOT_LOCKED, -7},     {ERROR_INVALID_DRIVE, -8},     {ERROR_NOT_READY, -8},
      {ERROR_INVALID_NAME, -11},  {ERROR_DISK_FULL, -12},        {ERROR_HANDLE_DISK_FULL, -12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat_file_code(static_cast<int>(c.error), -99), c.want) << c.error;
  for (DWORD other : {ERROR_INVALID_PARAMETER, ERROR_GEN_FAILURE}) {
    EXPECT_EQ(plat_file_code(static_cast<int>(other), handle_not_found), handle_not_found);
    EXPECT_EQ(plat_file_code(static_cast<int>(other), handle_io_failure), handle_io_failure);
  }
}

class plat_file_win32_test : public files_fixture {
 protected:
  void TearDown() override {
    plat_set_env("WCMERGE_DRIVE_Q", "");
    plat_file_confine_writes("");
    plat_file_faults_clear();
    files_fixture::TearDown();
  }
  int32_t try_open(const std::string& name, uint32_t access, int32_t disposition,
                   uint32_t share = 3) {
    plat_file_handle handle = plat_file_no_handle;
    const int32_t code = plat_file_open(name.c_str(), access, share, disposition, handle);
    if (code == 0) plat_file_close(handle);
    return code;
  }
  // A free drive letter: one the system does not have.
  static char missing_drive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'D'; --letter)
      if (!(drives & (1u << (letter - 'A')))) return letter;
    return 0;
  }
};

TEST_F(plat_file_win32_test, drive_letters) {
  std::filesystem::create_directories(folder_ / "sub");
  write_file("sub/data.txt", "x");
  // The test folder's own drive, as the system names it.
  const std::string native = path("sub/data.txt");
  ASSERT_EQ(native[1], ':');
  EXPECT_EQ(try_open(native, plat_file_access_read, plat_file_open_existing), 0);
  // A setting points a letter at a folder, with either separator.
  plat_set_env("WCMERGE_DRIVE_Q", path("").c_str());
  EXPECT_EQ(try_open("q:\\sub\\DATA.TXT", plat_file_access_read, plat_file_open_existing), 0);
  EXPECT_EQ(try_open("Q:/Sub/data.txt", plat_file_access_read, plat_file_open_existing), 0);
  // ".." stops at the top of a mapped drive.
  write_file("beside.txt", "out");
  plat_set_env("WCMERGE_DRIVE_Q", path("sub").c_str());
  EXPECT_EQ(try_open("Q:\\..\\beside.txt", plat_file_access_read, plat_file_open_existing), -5);
  EXPECT_EQ(try_open("Q:\\..\\data.txt", plat_file_access_read, plat_file_open_existing), 0);
  // A letter with no drive and no setting is not ready.
  const char letter = missing_drive();
  ASSERT_NE(letter, 0);
  const std::string absent = std::string(1, letter) + ":\\data.txt";
  EXPECT_EQ(try_open(absent, plat_file_access_read, plat_file_open_always), -8);
  plat_path found;
  EXPECT_EQ(plat_path_resolve(absent.c_str(), found), -8);
}

TEST_F(plat_file_win32_test, open_failures) {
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
      {path("plain.txt/x.txt"), plat_file_open_always, -6},
      {path("dir"), plat_file_open_existing, -7},
      {path("DIR"), plat_file_open_always, -7},
      {path("missing.txt"), plat_file_truncate_existing, -5},
      {"NUL", plat_file_open_always, -7},  // a device, not a file
  };
  for (const Case& c : cases)
    EXPECT_EQ(try_open(c.name, plat_file_access_read | plat_file_access_write, c.disposition),
              c.want)
        << c.name;
  EXPECT_FALSE(exists("missing.txt"));
  // A read-only file opens for reading only.
  write_file("locked.txt", "keep");
  SetFileAttributesA(path("locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(try_open(path("locked.txt"), plat_file_access_read, plat_file_open_existing), 0);
  EXPECT_EQ(try_open(path("locked.txt"), plat_file_access_write, plat_file_truncate_existing), -7);
  EXPECT_EQ(plat_file_code(plat_file_last_error(), 0), -7);
  SetFileAttributesA(path("locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(read_file("locked.txt"), "keep");
}

TEST_F(plat_file_win32_test, sharing_denials_are_the_systems) {
  write_file("shared.txt", "abc");
  const std::string name = path("shared.txt");
  plat_file_handle first = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_read, plat_file_share_read,
                           plat_file_open_existing, first),
            0);
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing), 0);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_open_existing), -7);
  EXPECT_EQ(plat_file_last_error(), static_cast<int>(ERROR_SHARING_VIOLATION));
  // A newcomer may not deny what the first one already does.
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing, plat_file_share_write),
            -7);
  plat_file_close(first);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_open_existing), 0);

  // A holder denying everything keeps readers and writers out, and an
  // emptying open leaves the file as it was.
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_write, 0, plat_file_open_existing, first),
            0);
  EXPECT_EQ(try_open(name, plat_file_access_read, plat_file_open_existing), -7);
  EXPECT_EQ(try_open(name, plat_file_access_write, plat_file_truncate_existing), -7);
  plat_file_close(first);
  EXPECT_EQ(read_file("shared.txt"), "abc");
}

TEST_F(plat_file_win32_test, lockfile_conflicts_between_handles) {
  write_file("locks.bin", std::string(100, 'x'));
  const std::string name = path("locks.bin");
  plat_file_handle a = plat_file_no_handle, b = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, a), 0);
  ASSERT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, b), 0);
  ASSERT_EQ(plat_file_lock(a, 10, 10), 0);
  EXPECT_EQ(plat_file_lock(b, 19, 1), -7);
  EXPECT_EQ(plat_file_lock(b, 20, 5), 0);
  EXPECT_EQ(plat_file_unlock(a, 10, 10), 0);
  EXPECT_EQ(plat_file_unlock(a, 10, 10), -7);  // not locked
  EXPECT_EQ(plat_file_lock(a, 0, 0), -7);      // to the end meets b's lock
  EXPECT_EQ(plat_file_unlock(b, 20, 5), 0);
  EXPECT_EQ(plat_file_lock(a, 0, 0), 0);
  plat_file_close(a);
  plat_file_close(b);
}

TEST_F(plat_file_win32_test, transfers_and_injected_faults) {
  write_file("f.txt", "abcdef");
  const std::string name = path("f.txt");
  plat_file_handle h = plat_file_no_handle;
  plat_file_fail_next(plat_file_op::open, ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, h), -9);
  EXPECT_EQ(plat_file_last_error(), static_cast<int>(ERROR_TOO_MANY_OPEN_FILES));
  ASSERT_EQ(plat_file_open(name.c_str(), 3, 3, plat_file_open_existing, h), 0);
  int64_t size = 0;
  ASSERT_EQ(plat_file_size(h, size), 0);
  EXPECT_EQ(size, 6);
  char buffer[8] = {};
  uint32_t done = 0;
  EXPECT_EQ(plat_file_read(h, buffer, 3, done), 0);
  EXPECT_EQ(std::string(buffer, done), "abc");
  // A write stopped part-way by a full disk says so, with the count.
  const plat_file_piece xyz[] = {{"X", 1}, {"YZ", 2}};
  plat_file_short_next_write(2);
  EXPECT_EQ(plat_file_write(h, xyz, 2, done), -12);
  EXPECT_EQ(done, 2u);
  plat_file_fail_next(plat_file_op::write, ERROR_WRITE_FAULT);
  EXPECT_EQ(plat_file_write(h, xyz, 2, done), -9);
  EXPECT_EQ(plat_file_write(h, xyz, 1, done), 0);
  EXPECT_EQ(plat_file_truncate(h, 4), 0);
  ASSERT_EQ(plat_file_size(h, size), 0);
  EXPECT_EQ(size, 4);
  plat_file_close(h);
  EXPECT_EQ(read_file("f.txt"), "abcX");
}

// An output's part file takes its name at the close: until then the name
// holds the emptied file, after it the whole new content.
TEST_F(plat_file_win32_test, part_file_replaces_its_output) {
  write_file("out.csv", "old");
  const std::string name = path("out.csv");
  plat_file_handle target = plat_file_no_handle, part = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_write, plat_file_share_read,
                           plat_file_truncate_existing, target),
            0);
  write_file("out.csv.part", "left by a killed run");  // replaced
  ASSERT_EQ(plat_whole_open_part(target, part), 0);
  const plat_file_piece line[] = {{"1,2\r\n", 5}};
  uint32_t done = 0;
  ASSERT_EQ(plat_file_write(part, line, 1, done), 0);
  EXPECT_EQ(read_file("out.csv"), "");
  ASSERT_EQ(plat_whole_replace(part, target), 0);  // closes both handles
  EXPECT_EQ(read_file("out.csv"), "1,2\r\n");
  EXPECT_FALSE(exists("out.csv.part"));
  // A handle opened after it is a handle of its own.
  plat_file_handle later = plat_file_no_handle;
  ASSERT_EQ(plat_file_open(name.c_str(), plat_file_access_read, 3, plat_file_open_existing, later),
            0);
  char back[8] = {};
  ASSERT_EQ(plat_file_read(later, back, 8, done), 0);
  EXPECT_EQ(std::string(back, done), "1,2\r\n");
  plat_file_close(later);
}

// Each step of a replacement failed in turn: before the rename the name
// keeps the old file and the part file stays; the folder's step comes
// after it.
TEST_F(plat_file_win32_test, a_failed_replacement_step_leaves_the_output_whole) {
  struct fault_case {
    plat_whole_op op;
    const char* output;
    const char* left;  // what the output's name holds
    bool part_stays;
  };
  const fault_case cases[] = {
      {plat_whole_op::sync, "b.csv", "old", true},
      {plat_whole_op::rename, "c.csv", "old", true},
      {plat_whole_op::sync_folder, "d.csv", "new", false},
  };
  for (const fault_case& c : cases) {
    write_file(c.output, "old");
    const std::string name = path(c.output);
    plat_file_handle target = plat_file_no_handle, part = plat_file_no_handle;
    ASSERT_EQ(
        plat_file_open(name.c_str(), plat_file_access_write, 3, plat_file_open_always, target), 0);
    ASSERT_EQ(plat_whole_open_part(target, part), 0);
    const plat_file_piece piece[] = {{"new", 3}};
    uint32_t done = 0;
    ASSERT_EQ(plat_file_write(part, piece, 1, done), 0);
    plat_whole_fail_next(c.op, ERROR_WRITE_FAULT);
    EXPECT_EQ(plat_whole_replace(part, target), -9) << c.output;
    EXPECT_EQ(plat_whole_last_error(), static_cast<int>(ERROR_WRITE_FAULT)) << c.output;
    EXPECT_EQ(read_file(c.output), c.left) << c.output;
    EXPECT_EQ(exists(std::string(c.output) + ".part"), c.part_stays) << c.output;
  }
}

TEST_F(plat_file_win32_test, writes_stay_in_their_folder) {
  std::filesystem::create_directories(folder_ / "list");
  write_file("beside.txt", "keep");
  plat_file_confine_writes(path("list"));
  EXPECT_EQ(try_open(path("list/out.csv"), plat_file_access_write, plat_file_open_always), 0);
  EXPECT_EQ(try_open(path("beside.txt"), plat_file_access_write, plat_file_truncate_existing), -7);
  EXPECT_EQ(try_open(path("LIST/../beside.txt"), plat_file_access_write, plat_file_open_always),
            -7);
  EXPECT_EQ(try_open(path("beside.txt"), plat_file_access_read, plat_file_open_existing), 0);
  plat_file_confine_writes("");
  EXPECT_EQ(read_file("beside.txt"), "keep");
}

// A temporary written whole is read by another program (gnuplot reads the
// plot script) through the C library's fopen, which shares no deletion:
// held with delete access it cannot be opened; shared, it can, and its
// discard still removes it.
TEST_F(plat_file_win32_test, a_shared_temporary_opens_for_readers) {
  plat_whole_temp temp;
  ASSERT_EQ(plat_whole_create(path(""), "plot", temp), plat_fs_ok);
  ASSERT_EQ(plat_whole_write(temp, "plot x\n"), plat_fs_ok);
  const std::string name = temp.path;
  EXPECT_EQ(std::fopen(name.c_str(), "rb"), nullptr);
  plat_whole_share(temp);
  std::FILE* reader = std::fopen(name.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  char back[16] = {};
  EXPECT_EQ(std::fread(back, 1, sizeof back, reader), 7u);
  std::fclose(reader);
  plat_whole_discard(temp);
  EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The library reads a narrow name byte by byte but writes one as UTF-8:
// through plat_fs_path and plat_fs_text a UTF-8 name is the same
// characters both ways.
TEST(plat_fs_path_win32, names_in_utf8_both_ways) {
  struct Case {
    const char* name;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"plain.csv", L"plain.csv"},
      {"Pr\xC3\xBC"
       "fung\\M\xC3\xA4rz",
       L"Pr\u00FCfung\\M\u00E4rz"},
      {"\xCE\xA9 \xE6\xB8\xAC\xE5\xAE\x9A.csv", L"\u03A9 \u6E2C\u5B9A.csv"},  // Ω 測定.csv
  };
  for (const Case& c : cases) {
    const std::filesystem::path p = plat_fs_path(c.name);
    EXPECT_EQ(p.native(), std::wstring(c.wide)) << c.name;
    EXPECT_EQ(plat_fs_text(p), c.name);
  }
}

}  // namespace
