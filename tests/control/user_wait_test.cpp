// Before the user is asked anything, what the program wrote is on disk;
// but only the program thread writes its files out. A box raised on another
// thread (the screen update, the window) leaves the files to the thread
// that writes them, or the two would work one buffer at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/control/error.h"
#include "runtime/control/message_box.h"
#include "runtime/strings/str_frame.h"
#include "runtime/files/file_table.h"
#include "runtime/run/startup.h"
#include "runtime/files/file_output.h"
#include "runtime/files/file_table.h"
#include "runtime/strings/str_store.h"

namespace {

char arg0[] = "user_wait_tests";
char* args[] = {arg0, nullptr};

std::string read_all(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

std::string g_out_path;     // the file the program writes
std::string g_seen_in_box;  // the file's bytes while the box was shown
std::atomic<uint32_t> g_boxes{0};

int answer_ok(const char*, const char*, uint32_t) {
  g_boxes.fetch_add(1);
  return id_ok;
}
// An open output's lines go to its part file until CLOSE.
int look_at_file(const char*, const char*, uint32_t) {
  g_seen_in_box = read_all(g_out_path + ".part");
  return id_ok;
}

class user_wait_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runtime_init(1, args);  // this thread is the program's
  }
  void SetUp() override {
    files_reset();
    g_out_path = (std::filesystem::temp_directory_path() /
                  ("wc-user-wait-" + std::to_string(::getpid()) + ".txt"))
                     .string();
  }
  void TearDown() override {
    message_box_set_provider(nullptr);
    file_close(0, 0);
    std::filesystem::remove(g_out_path);
  }
};

TEST_F(user_wait_test, a_box_on_the_program_thread_shows_after_the_lines_are_on_disk) {
  message_box_set_provider(look_at_file);
  statement_frame frame;
  frame.run(1, [] { file_open(str_from_cstring(g_out_path.c_str()), 4, 0, 0, 1, 0, 0); });
  frame.run(2, [] { file_print(1, str_from_cstring("written before the box"), 0, 0, 1); });
  alert_text("look");
  EXPECT_EQ(g_seen_in_box, "written before the box\r\n");
}

// Under ThreadSanitizer this is the check: the box thread must not touch
// the file's buffer while PRINT # fills it.
TEST_F(user_wait_test, a_box_on_another_thread_leaves_the_files_to_the_program) {
  message_box_set_provider(answer_ok);
  statement_frame frame;
  frame.run(1, [] { file_open(str_from_cstring(g_out_path.c_str()), 4, 0, 0, 1, 0, 0); });
  std::atomic<bool> done{false};
  std::thread boxes([&] {
    while (!done.load()) alert_text("from the screen update");
  });
  constexpr int lines = 3000;
  for (int i = 0; i < lines; ++i) {
    frame.run(2, [] { file_print(1, str_from_cstring("0123456789"), 0, 0, 1); });
    if (i == lines / 2)
      while (g_boxes.load() < 2) std::this_thread::yield();  // the boxes run beside PRINT #
  }
  done.store(true);
  boxes.join();
  frame.run(3, [] { file_close(1, 1); });
  file_settle();  // the part file has taken the output's name
  EXPECT_EQ(read_all(g_out_path).size(), size_t(lines) * 12);
  EXPECT_GE(g_boxes.load(), 2u);
}

}  // namespace
