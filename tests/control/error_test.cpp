// The error model: raise_error's rules, the unhandled-error dialog and the
// critical and fatal codes that end the process.
#include <gtest/gtest.h>

#include <thread>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "tests/support/runtime_fixture.h"

namespace {

// The runtime_fixture base lets these tests queue answers in g_dialogs.answers and read every box
// shown from g_dialogs.boxes.
class error_test : public runtime_fixture {};

// error_reset runs before each raise, so the first-error rule cannot keep the earlier code. Both 0
// and -7 must then end up as 5 with event_pending set.
TEST_F(error_test, zero_and_negative_codes_become_illegal_function_call) {
  for (int32_t code : {0, -7}) {
    error_reset();
    raise_error(code);
    EXPECT_EQ(g_error.error_pending, 5u) << code;
    EXPECT_EQ(g_flags.event_pending.load(), 1u);
  }
}

// While 53 is pending in the same statement, the later 76 is dropped.
TEST_F(error_test, first_error_of_a_statement_wins) {
  raise_error(53);
  raise_error(76);
  EXPECT_EQ(g_error.error_pending, 53u);
}

// Codes that have no text of their own (0, 15, 21 and 400 here) all give "Unprintable error".
TEST_F(error_test, message_table) {
  struct row {
    uint32_t code;
    const char* text;
  };
  const row rows[] = {
      {5, "Illegal function call"},
      {53, "File not found"},
      {62, "Input past end of file"},
      {258, "Invalid handle"},
      {315, "_ASSERT failed (check console for description)"},
      {0, "Unprintable error"},
      {15, "Unprintable error"},
      {21, "Unprintable error"},
      {400, "Unprintable error"},
  };
  for (const auto& r : rows) EXPECT_STREQ(error_message(r.code), r.text) << r.code;
}

// With Yes queued, dispatch_error shows one system-modal Yes/No box. Its caption carries the code,
// and its text gives the line, the message and "Continue?". The pending error is cleared, so the
// later raise of 62 is kept.
TEST_F(error_test, yes_clears_the_error_and_the_program_goes_on) {
  g_dialogs.answers.push_back(id_yes);
  raise_error(53);
  g_error.error_line = 22;
  dispatch_error();
  ASSERT_EQ(g_dialogs.boxes.size(), 1u);
  EXPECT_EQ(g_dialogs.boxes[0].caption, "Unhandled Error #53");
  EXPECT_EQ(g_dialogs.boxes[0].text, "Line: 22 (in main module)\nFile not found\nContinue?");
  EXPECT_EQ(g_dialogs.boxes[0].style, mb_systemmodal | mb_yesno);
  EXPECT_EQ(g_error.error_pending, 0u);
  raise_error(62);  // a new error can be raised afterwards
  EXPECT_EQ(g_error.error_pending, 62u);
}

// With No, dispatch_error never returns, so it runs on a detached thread. The test polls for up to
// about one second (500 × 2 ms) for bit 0 of threads_done.
TEST_F(error_test, no_requests_the_end_and_parks_the_program_thread) {
  g_dialogs.answers.push_back(id_no);
  raise_error(62);
  std::thread([] { dispatch_error(); }).detach();  // parks for good
  for (int i = 0; i < 500 && !(g_flags.threads_done.load() & 1); ++i) plat_sleep_ms(2);
  EXPECT_EQ(g_flags.threads_done.load() & 1, 1u);
  EXPECT_EQ(g_flags.end_requested.load(), 1);
  g_flags.stop_requested.store(1);
}

using error_death_test = error_test;

// The threadsafe death-test style re-executes the binary for the child. A critical code still ends
// the process with exit code 0 even though 53 is already pending.
TEST_F(error_death_test,
       critical_code_ends_the_process_with_code_zero_even_while_an_error_is_pending) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        raise_error(53);
        raise_error(512);
      },
      ::testing::ExitedWithCode(0), "Critical Error #12\n  Out of memory");
}

// The pattern is anchored with ^ and $, so the "still running" line must never appear.
// dispatch_error for 300 has to exit before returning.
TEST_F(error_death_test, fatal_range_shows_ok_box_without_continue_and_exits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        raise_error(300);
        g_error.error_line = 7;
        dispatch_error();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(0),
      "^Critical Error #300\n  Line: 7 \\(in main module\\)\n  Memory region out of range\n$");
}

}  // namespace
