// Start-up and the single exit sequence, without a window: the process runs
// its workers and exits with code 0 when the program ends or the close
// button is pressed, with the program thread parked at a statement boundary.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/plat_time.h"
#include "runtime/strings/str_frame.h"
#include "runtime/run/startup.h"
#include "runtime/files/file_table.h"
#include "runtime/files/file_output.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"

namespace {

char arg0[] = "lifecycle_tests";
char arg1[] = "one";
char arg2[] = "two words";
char* args[] = {arg0, arg1, arg2, nullptr};

void program_that_ends() {
  std::fprintf(stderr, "command line [%.*s]\n", g_startup.command_line->length,
               reinterpret_cast<const char*>(g_startup.command_line->chars));
  g_flags.end_requested.store(1);
  stop_program_thread();
}

// Writes numbered lines until the exit sequence parks it between statements.
void program_that_runs_until_closed() {
  statement_frame frame;
  frame.run(1, [] { file_open(str_from_cstring("lifecycle_out.txt"), 4, 0, 0, 3, 0, 0); });
  for (int i = 0;; ++i) {
    frame.run(2, [] { file_print(3, str_from_cstring("0123456789"), 0, 0, 1); });
    if (i == 50) g_flags.close_request.store(1);
  }
}

TEST(lifecycle_death_test, end_request_runs_the_exit_sequence_with_code_zero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runtime_main(3, args, program_that_ends, nullptr), ::testing::ExitedWithCode(0),
              "command line \\[one two words\\]");
}

TEST(lifecycle_death_test, close_request_parks_the_program_at_a_statement_boundary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runtime_main(1, args, program_that_runs_until_closed, nullptr),
              ::testing::ExitedWithCode(0), "");
  // The executable's folder is the working directory of the child; the
  // output there holds whole lines only.
  std::string path = std::string(TEST_BINARY_DIR) + "/lifecycle_out.txt";
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_GE(bytes.size(), 51u * 12u);
  EXPECT_EQ(bytes.size() % 12, 0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "0123456789\r\n");
}

}  // namespace
