// The statement frame: temporaries freed per statement, errors reported
// after the statement with its line, conditions and counted loops.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/plat_time.h"
#include "runtime/strings/str_frame.h"
#include "tests/support/runtime_fixture.h"
#include "runtime/strings/str_store.h"

namespace {

class frame_test : public runtime_fixture {};

// After run, the temp mark is back at frame.mark, so both temporaries made in the body were
// released. No box appears because no error was raised.
TEST_F(frame_test, statement_frees_its_temporaries_and_makes_no_event_call_when_idle) {
  statement_frame frame;
  frame.run(5, [] {
    str_new(10, true);
    str_from_cstring("x");
  });
  EXPECT_EQ(str_temp_mark(), frame.mark);
  EXPECT_TRUE(g_dialogs.boxes.empty());
}

TEST_F(frame_test, error_is_reported_once_with_the_statement_line) {
  g_dialogs.answers.push_back(id_yes);
  statement_frame frame;
  frame.run(68, [] {
    raise_error(62);
    raise_error(52);
  });
  ASSERT_EQ(g_dialogs.boxes.size(), 1u);
  EXPECT_EQ(g_dialogs.boxes[0].caption, "Unhandled Error #62");
  EXPECT_EQ(g_dialogs.boxes[0].text,
            "Line: 68 (in main module)\nInput past end of file\nContinue?");
  EXPECT_EQ(g_flags.event_pending.load(), 0u);
}

// After the error dialog, holds reports the branch as taken even though the condition gave 0.
// Without an error, 0 counts as false and -1 as true.
TEST_F(frame_test, error_in_a_condition_takes_the_branch_after_the_dialog) {
  g_dialogs.answers.push_back(id_yes);
  statement_frame frame;
  bool taken = frame.holds(24, [] {
    raise_error(52);
    return 0;
  });
  EXPECT_TRUE(taken);
  EXPECT_EQ(g_dialogs.boxes.size(), 1u);
  EXPECT_FALSE(frame.holds(25, [] { return 0; }));
  EXPECT_TRUE(frame.holds(25, [] { return -1; }));
}

// A false condition does not consume a pending event; it stays at 1 for the next statement.
TEST_F(frame_test, false_condition_leaves_a_pending_event_for_the_next_statement) {
  statement_frame frame;
  g_flags.event_pending.store(1);
  EXPECT_FALSE(frame.holds(83, [] { return 0; }));
  EXPECT_EQ(g_flags.event_pending.load(), 1u);
}

// The limit is inclusive: 0 to 1800 step 1 makes 1801 passes and leaves row at limit plus step,
// 1801. With step -2, 5 down to 1 passes 5, 3 and 1. When an error is already pending, the start
// is not assigned and the first test is skipped. So the body runs once, and next takes row from 42
// to 43.
TEST_F(frame_test, counted_loop_runs_inclusive_and_skips_first_test_after_an_error) {
  statement_frame frame;
  int32_t row = 0;
  int passes = 0;
  for (counted_loop loop(frame, 66, row, 0, 1800, 1); loop.pass(); loop.next()) ++passes;
  EXPECT_EQ(passes, 1801);
  EXPECT_EQ(row, 1801);

  passes = 0;
  for (counted_loop loop(frame, 66, row, 5, 1, -2); loop.pass(); loop.next()) ++passes;
  EXPECT_EQ(passes, 3);  // 5, 3, 1

  // An error while the limits were evaluated: the body runs once, the
  // variable is not assigned.
  g_dialogs.answers.push_back(id_yes);
  g_error.error_pending = 5;
  row = 42;
  passes = 0;
  for (counted_loop loop(frame, 66, row, 0, -1, 1); loop.pass(); loop.next()) ++passes;
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(row, 43);
}

// On the second next the 32-bit var wraps past 2147483647. The comparison uses a 64-bit sum, so
// the loop still stops after two passes.
TEST_F(frame_test, loop_limits_near_the_32_bit_end_do_not_wrap) {
  statement_frame frame;
  int32_t var = 0;
  int passes = 0;
  for (counted_loop loop(frame, 1, var, 2147483646, 2147483647, 1); loop.pass(); loop.next())
    ++passes;
  EXPECT_EQ(passes, 2);  // the 64-bit sum ends the loop although var wrapped
}

// run stays in the pause until the other thread clears program_paused about 50 ms later. The
// pending event is consumed without any box.
TEST_F(frame_test, pause_holds_the_program_at_the_statement_boundary_until_cleared) {
  statement_frame frame;
  g_flags.program_paused.store(1);
  g_flags.event_pending.store(1);
  std::atomic<bool> released{false};
  std::thread keyboard([&] {
    plat_sleep_ms(50);
    released.store(true);
    g_flags.program_paused.store(0);
  });
  frame.run(12, [] {});
  EXPECT_TRUE(released.load());  // the frame returned only after the pause ended
  keyboard.join();
  EXPECT_EQ(g_flags.event_pending.load(), 0u);
  EXPECT_TRUE(g_dialogs.boxes.empty());
}

// label stores its second argument, 999, as last_line_label.
TEST_F(frame_test, label_records_its_number) {
  statement_frame frame;
  frame.label(111, 999);
  EXPECT_EQ(g_error.last_line_label, 999.0);
}

}  // namespace
