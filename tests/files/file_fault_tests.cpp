// Faults and hostile input at the numbered-file statements: names that try
// to lead a write outside the drive's folder or to a file that must not be
// written, files that are no files, a full disk and fields longer than a
// string can be. Each case checks the error raised and every byte that is
// left, inside the folder and outside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/plat_file.h"
#include "platform/plat_process.h"
#include "runtime/control/error.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_output.h"
#include "runtime/files/file_table.h"
#include "runtime/files/slot.h"
#include "runtime/strings/str_ops.h"
#include "tests/files/files_fixture.h"

namespace {

constexpr int32_t input_mode = 3, output_mode = 4, append_mode = 5;

namespace fs = std::filesystem;

// The test folder holds "drive" (mapped to Q:) and "outside" with a victim
// file that no write through Q: may touch.
class file_fault_test : public files_fixture {
 protected:
  void SetUp() override {
    files_fixture::SetUp();
    fs::create_directories(folder_ / "drive");
    fs::create_directories(folder_ / "outside");
    write_file("outside/victim.csv", "precious\r\n");
    setenv("WCMERGE_DRIVE_Q", (folder_ / "drive").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("WCMERGE_DRIVE_Q");
    files_fixture::TearDown();
  }
  // OPEN name FOR mode AS #number, the name as the program writes it.
  uint32_t open_as(const std::string& name, int32_t mode, int32_t number) {
    file_open(str_from_chars(name.data(), static_cast<uint32_t>(name.size())), mode, 0, 0, number,
              0, 0);
    return take_error();
  }
  uint32_t print_line(int32_t number, const std::string& text) {
    file_print(number, str_from_chars(text.data(), static_cast<uint32_t>(text.size())), 0, 0, 1);
    return take_error();
  }
  void link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0) << name;
  }
  // Every entry below the folder "outside", with its bytes.
  std::string outside_listing() {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "outside"))
      all += entry.path().string() + "=" +
             (entry.is_regular_file() ? read_file(fs::relative(entry.path(), folder_)) : "") + "\n";
    return all;
  }
};

// Outputs stay inside the drive's folder whatever links the names pass,
// and a dangling link is never followed to create a file.
TEST_F(file_fault_test, hostile_output_names) {
  fs::create_directories(folder_ / "drive/sub");
  fs::create_directories(folder_ / "drive/outside");
  write_file("drive/inside.csv", "inside\r\n");
  link(path("outside/victim.csv"), "drive/to_victim.csv");  // a file outside
  link(path("outside/new.csv"), "drive/dangling_out.csv");  // a new file outside
  link("inside_new.csv", "drive/dangling_in.csv");          // a new file inside
  link(path("outside"), "drive/outdir");                    // a folder outside
  link("../outside/victim.csv", "drive/relative_out.csv");  // climbing by ".."
  link("inside.csv", "drive/sub_link.csv");                 // a file inside: fine
  link("../inside.csv", "drive/sub/up_link.csv");           // inside by "..": fine
  ASSERT_EQ(::link(path("outside/victim.csv").c_str(), path("drive/hard_out.csv").c_str()), 0);
  write_file("drive/twice.csv", "twice\r\n");  // two names inside
  ASSERT_EQ(::link(path("drive/twice.csv").c_str(), path("drive/sub/twice.csv").c_str()), 0);
  std::string before = outside_listing();

  struct Case {
    const char* name;
    uint32_t want;
  };
  const Case cases[] = {
      {"Q:\\to_victim.csv", 70},
      {"Q:\\TO_VICTIM.CSV", 70},  // matched ignoring case, still a link
      {"Q:\\dangling_out.csv", 70},
      {"Q:\\dangling_in.csv", 70},
      {"Q:\\outdir\\victim.csv", 70},
      {"Q:\\outdir\\fresh.csv", 70},
      {"Q:\\relative_out.csv", 70},
      {"Q:\\hard_out.csv", 70},            // a hard link: the same bytes as the victim's
      {"Q:\\twice.csv", 70},               // more than one name, even inside
      {"Q:\\..\\outside\\victim.csv", 0},  // ".." stops at the top of the drive
      {"Q:\\sub_link.csv", 0},
      {"Q:\\sub\\up_link.csv", 0},
  };
  for (int32_t mode : {output_mode, append_mode}) {
    for (const Case& c : cases) {
      EXPECT_EQ(open_as(c.name, mode, 15), c.want) << c.name << " mode " << mode;
      if (c.want == 0) {
        EXPECT_EQ(print_line(15, "x"), 0u) << c.name;
      }
      file_close(15, 1);
    }
  }
  EXPECT_EQ(outside_listing(), before);
  EXPECT_FALSE(fs::exists(folder_ / "drive/inside_new.csv"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "drive/dangling_in.csv"));
  // ".." stayed on the drive: the name landed inside it.
  EXPECT_EQ(read_file("drive/outside/victim.csv"), "x\r\nx\r\n");
  // The links inside were written through (emptied twice, appended twice).
  EXPECT_EQ(read_file("drive/inside.csv"), "x\r\nx\r\nx\r\n");
  EXPECT_EQ(read_file("drive/twice.csv"), "twice\r\n");

  // Inputs may be links anywhere: data folders are often linked shares.
  EXPECT_EQ(open_as("Q:\\to_victim.csv", input_mode, 1), 0u);
  str_desc* field = string_var();
  file_input_string(1, field);
  EXPECT_EQ(text_of(field), "precious");
}

// Where C: is the whole file system, the drive's rule holds nothing back:
// a scripted run confines its writes to the list's folder instead.
TEST_F(file_fault_test, writes_confined_to_a_folder) {
  unsetenv("WCMERGE_DRIVE_C");
  fs::create_directories(folder_ / "drive/sub");
  link(path("outside/victim.csv"), "drive/to_victim.csv");
  const std::string drive = "C:" + path("drive");
  const std::string before = outside_listing();
  struct Case {
    std::string name;
    uint32_t want;
  };
  const Case cases[] = {
      {drive + "\\new.csv", 0},
      {drive + "\\sub\\new.csv", 0},
      {drive + "\\to_victim.csv", 70},  // leads out of the folder
      {"C:" + path("outside") + "\\fresh.csv", 70},
  };
  plat_file_confine_writes(path("drive"));
  for (const Case& c : cases) {
    EXPECT_EQ(open_as(c.name, output_mode, 15), c.want) << c.name;
    file_close(15, 1);
  }
  EXPECT_EQ(open_as(drive + "\\to_victim.csv", input_mode, 1), 0u);  // reading is free
  file_close(1, 1);
  plat_file_confine_writes("");
  EXPECT_EQ(outside_listing(), before);
  EXPECT_FALSE(fs::exists(folder_ / "outside/fresh.csv"));
  EXPECT_TRUE(fs::exists(folder_ / "drive/sub/new.csv"));
}

// A relative drive setting is taken from the folder the process started
// in, not from the folder start-up moved to (the program's own).
TEST_F(file_fault_test, relative_drive_setting) {
  const fs::path started = plat_start_dir();
  const std::string relative = "wcmerge-relative-drive-" + std::to_string(::getpid());
  fs::create_directories(started / relative);
  fs::create_directories(folder_ / "outside" / relative);
  ASSERT_TRUE(plat_chdir(path("outside")));  // as start-up moves to the program's folder
  setenv("WCMERGE_DRIVE_R", relative.c_str(), 1);
  EXPECT_EQ(open_as("R:\\rel.csv", output_mode, 15), 0u);
  file_close(15, 1);
  ASSERT_TRUE(plat_chdir(started));
  unsetenv("WCMERGE_DRIVE_R");
  EXPECT_TRUE(fs::exists(started / relative / "rel.csv"));
  EXPECT_FALSE(fs::exists(folder_ / "outside" / relative / "rel.csv"));
  fs::remove_all(started / relative);
}

// Names no file can have, files that must not be emptied or written, and
// things that are no files: refused before anything is touched.
TEST_F(file_fault_test, refused_opens) {
  write_file("drive/RUN_POS01B.CSV", "1,2\r\n");
  write_file("drive/LIST.CSV", "RUN_POS01A.CSV\r\n");
  write_file("drive/readonly.csv", "keep\r\n");
  ::chmod(path("drive/readonly.csv").c_str(), 0444);
  ASSERT_EQ(::mkfifo(path("drive/pipe.csv").c_str(), 0666), 0);
  link("/dev/zero", "drive/zero.csv");
  link("/dev/null", "drive/null.csv");
  link("loop_b.csv", "drive/loop_a.csv");
  link("loop_a.csv", "drive/loop_b.csv");

  ASSERT_EQ(open_as("Q:\\LIST.CSV", input_mode, 1), 0u);
  ASSERT_EQ(open_as("Q:\\RUN_POS01B.CSV", input_mode, 11), 0u);
  struct Case {
    std::string name;
    int32_t mode;
    uint32_t want;
  };
  const Case cases[] = {
      // a NUL cuts nothing: the whole name is bad
      {std::string("Q:\\RUN_POS01B.CSV\0-WC.CSV", 26), output_mode, 64},
      {std::string("Q:\\LIST.CSV\0", 12), input_mode, 64},
      // an output named like a file being read: the list, or a curve
      {"Q:\\LIST.CSV", output_mode, 70},
      {"q:\\list.csv", output_mode, 70},
      {"Q:\\RUN_POS01B.CSV", output_mode, 70},
      // read-only, whoever runs the tool
      {"Q:\\readonly.csv", output_mode, 70},
      {"Q:\\readonly.csv", append_mode, 70},
      // no files: a FIFO without a writer, devices
      {"Q:\\pipe.csv", output_mode, 70},
      {"Q:\\zero.csv", input_mode, 70},
      {"Q:\\null.csv", output_mode, 70},
      // links that lead to each other: the file is not found (the hint
      // on standard error says why)
      {"Q:\\loop_a.csv", input_mode, 53},
      {"Q:\\loop_a.csv", output_mode, 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_as(c.name, c.mode, 15), c.want) << c.name << " mode " << c.mode;
    file_close(15, 1);
  }
  EXPECT_EQ(read_file("drive/RUN_POS01B.CSV"), "1,2\r\n");
  EXPECT_EQ(read_file("drive/LIST.CSV"), "RUN_POS01A.CSV\r\n");
  EXPECT_EQ(read_file("drive/readonly.csv"), "keep\r\n");
  EXPECT_FALSE(exists("drive/RUN_POS01B.CSV-WC.CSV"));
  // The inputs read on as if nothing had happened.
  str_desc* field = string_var();
  file_input_string(1, field);
  EXPECT_EQ(text_of(field), "RUN_POS01A.CSV");
  // A read-only file still opens for reading; once its readers are closed
  // a file may be replaced.
  EXPECT_EQ(open_as("Q:\\readonly.csv", input_mode, 2), 0u);
  file_close(0, 0);
  EXPECT_EQ(open_as("Q:\\LIST.CSV", output_mode, 15), 0u);
  EXPECT_EQ(read_file("drive/LIST.CSV"), "");
}

// A FIFO with no writer: OPEN FOR INPUT returns at once with 70. Run in a
// child process so that a hang fails the test instead of blocking it.
TEST_F(file_fault_test, fifo_open_does_not_block) {
  ASSERT_EQ(::mkfifo(path("drive/curve.csv").c_str(), 0666), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uint32_t code = open_as("Q:\\curve.csv", input_mode, 11);
    _exit(code == 70 ? 0 : 1);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "OPEN of a FIFO blocked";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "OPEN of a FIFO did not give 70";
}

// A real full disk: a small tmpfs mounted for the test (root only; the
// injected faults of file_output_tests cover the same road otherwise).
// Lines go out whole or not at all; a full disk is 61, when writing and
// when an output cannot be created for want of space or inodes.
TEST_F(file_fault_test, full_disk) {
  // 8 KiB fills before a write buffer's room can be reserved; 100 KiB fills
  // after some buffers were reserved and written, in the middle of a buffer.
  for (const char* size : {"8k", "100k"}) {
    SCOPED_TRACE(size);
    fs::path mount_point = folder_ / "drive/small";
    fs::create_directories(mount_point);
    const std::string options = std::string("size=") + size + ",nr_inodes=4";
    if (geteuid() != 0 ||
        mount("wcmerge-test", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "needs root to mount a small tmpfs";
    struct unmount_at_end {
      fs::path at;
      ~unmount_at_end() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount_point};

    ASSERT_EQ(open_as("Q:\\small\\OUT-WC.CSV", output_mode, 15), 0u);
    const std::string line = "672.673.0,58.10";  // 17 bytes with CR LF
    uint32_t code = 0;
    int written = 0;
    while (written < 100000 && (code = print_line(15, line)) == 0) ++written;
    EXPECT_EQ(code, 61u);
    EXPECT_GT(written, 0);
    // Yes in the dialog: the program goes on with the next row, which finds
    // the disk as full and is not glued to anything.
    EXPECT_EQ(print_line(15, "673.0000,58.100"), 61u);
    file_close(15, 1);
    std::string want;
    for (int i = 0; i < written; ++i) want += line + "\r\n";
    EXPECT_TRUE(read_file("drive/small/OUT-WC.CSV") == want) << "a cut line stayed in the file";

    // No inodes left: the output cannot be created.
    uint32_t create = 0;
    for (int i = 0; i < 8 && create == 0; ++i) {
      create = open_as("Q:\\small\\F" + std::to_string(i) + ".CSV", output_mode, 16);
      file_close(16, 1);
    }
    EXPECT_EQ(create, 61u);
  }
}

// The same through the fault-injection seam, wherever the tool runs: an
// output that cannot be created for want of space or inodes is "Disk
// full"; other failures keep their codes.
TEST_F(file_fault_test, injected_open_failures) {
  struct Case {
    int error;
    uint32_t want;
  };
  const Case cases[] = {
      {ENOSPC, 61}, {EDQUOT, 61},  // no space, no inodes, quota
      {EACCES, 70}, {EROFS, 70},   // denied, read-only media
      {EMFILE, 53}, {EIO, 53},     // other failures: "File not found", as before
  };
  for (const Case& c : cases) {
    plat_file_fail_next(plat_file_op::open, c.error);
    EXPECT_EQ(open_as("Q:\\NEW-WC.CSV", output_mode, 15), c.want) << c.error;
    EXPECT_EQ(file_number_check(15), 0) << c.error;  // nothing bound
  }
  EXPECT_FALSE(exists("drive/NEW-WC.CSV"));
}

// A field longer than a string can be would wrap the string length:
// INPUT # and LINE INPUT # raise 14 and leave the target as it was. The
// limit is lowered to 4 KiB so that the edge is met on kilobytes (a real
// 2 GiB field takes the same paths: bench/bench_input.cpp reads one).
TEST_F(file_fault_test, field_longer_than_a_string) {
  constexpr int64_t limit = 4096;
  str_set_length_limit(limit);
  struct Case {
    int64_t length;  // bytes of the one field (a NUL is an ordinary character)
    bool fits;
  };
  const Case cases[] = {{limit - 1, true}, {limit, true}, {limit + 1, false}, {3 * limit, false}};
  for (const Case& c : cases) {
    write_file("drive/huge.csv", std::string(static_cast<size_t>(c.length), '\0') + "\r\nnext\r\n");
    for (bool whole_line : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.length << (whole_line ? " LINE INPUT #" : " INPUT #"));
      str_desc* field = string_var("before");
      ASSERT_EQ(open_as("Q:\\huge.csv", input_mode, 11), 0u);
      if (whole_line)
        file_line_input(11, field);
      else
        file_input_string(11, field);
      if (c.fits) {
        EXPECT_EQ(take_error(), 0u);
        EXPECT_EQ(field->length, c.length);
      } else {
        EXPECT_EQ(take_error(), 14u);
        EXPECT_EQ(text_of(field), "before");
      }
      file_close(11, 1);
    }
  }
  str_set_length_limit(str_max_length);
}

// Lengths computed from other strings are checked too. Run in a child:
// a length past the limit that reached the pool would end the process
// with the critical error (exit code 0), which must not pass for success.
TEST_F(file_fault_test, computed_string_lengths_raise_14) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static uint8_t byte = 'x';
    // A descriptor claiming 2 GiB - 1 bytes; its characters are never read.
    str_desc* big = str_new_fixed(&byte, static_cast<uint32_t>(str_max_length), false);
    str_desc* joined = str_concat(big, str_from_chars("ab", 2));
    bool ok = g_error.error_pending == 14 && joined->length == 0;
    g_error.error_pending = 0;
    str_desc* wide = str_from_chars(&byte, 0x80000000u);
    ok = ok && g_error.error_pending == 14 && wide->length == 0;
    _exit(ok ? 3 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "1: wrong error or length; 0: the critical error ended it";
}

}  // namespace
