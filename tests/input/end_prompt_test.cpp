// END: the prompt on the last row and the key that answers it. end_statement
// never returns: it runs on a thread of its own that parks for good in
// stop_program_thread, and is detached once it has parked.
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/run/end_prompt.h"
#include "tests/input/input_fixture.h"
#include "runtime/strings/str_store.h"

namespace {

const std::string prompt = "Press any key to continue";

class end_prompt_test : public input_fixture {
 protected:
  void TearDown() override {
    // The END thread must be parked before the next test resets the state
    // it used; parked, it reads nothing but the atomic stop flag.
    if (started_) {
      g_flags.stop_requested.store(1);
      EXPECT_TRUE(wait_until(parked, 2000));
    }
    end_prompt_set_note(nullptr);
    input_fixture::TearDown();
  }

  void start_end_statement() {
    started_ = true;
    std::thread([] { end_statement(); }).detach();
  }

  static bool prompt_shown() { return row_text(25) == padded(prompt); }
  // The prompt is shown and the keys typed before it are discarded.
  static bool waiting_for_key() { return g_flags.key_wait.load() == key_wait_end; }
  static bool parked() { return (g_flags.threads_done.load() & 1) != 0; }

  bool started_ = false;
};

TEST_F(end_prompt_test, ShowsThePromptAndEndsOnlyOnANewKey) {
  // Row 25 holds old text; rows 1-24 the program's output.
  view_print(25, 25, true);
  print_text(std::string(80, 'Z'), false);
  view_print(1, 24, true);
  for (int r = 1; r <= 24; ++r) print_text("line " + std::to_string(r), r < 24);
  const std::string path = testing::TempDir() + "end_prompt_test.txt";
  file_open(str_from_cstring(path.c_str()), 4, 0, 0, 1, 0, 0);
  ASSERT_EQ(g_error.error_pending, 0u);
  ASSERT_EQ(file_free_number(), 2);

  key_down('q');  // typed before END: discarded
  key_down('w');
  start_end_statement();
  ASSERT_TRUE(wait_until(prompt_shown, 2000));
  ASSERT_TRUE(wait_until(waiting_for_key, 2000));
  EXPECT_EQ(g_flags.end_requested.load(), 0);
  EXPECT_TRUE(key_queue_empty());

  key_down(key_left_shift);  // no keystroke: nothing the prompt could take
  EXPECT_TRUE(key_queue_empty());
  key_up(key_left_shift);
  EXPECT_TRUE(key_queue_empty());
  EXPECT_EQ(g_flags.end_requested.load(), 0);
  EXPECT_FALSE(parked());

  key_down('a');
  ASSERT_TRUE(wait_until(parked, 2000));
  EXPECT_EQ(g_flags.end_requested.load(), 1);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row_text(r), padded("line " + std::to_string(r))) << r;
  EXPECT_EQ(row_text(25), padded(prompt));
  EXPECT_EQ(display_page->cursor_row.load(), 25);
  EXPECT_EQ(display_page->cursor_column.load(), 26);
  EXPECT_EQ(display_page->cursor_visible.load(), 0);
  EXPECT_EQ(display_page->top_row, 25);
  EXPECT_EQ(file_free_number(), 1);  // every file closed
  std::remove(path.c_str());
}

TEST_F(end_prompt_test, StopWhileWaitingParksWithoutEnding) {
  start_end_statement();
  ASSERT_TRUE(wait_until(prompt_shown, 2000));
  g_flags.stop_requested.store(1);
  ASSERT_TRUE(wait_until(parked, 1000));
  EXPECT_EQ(g_flags.end_requested.load(), 0);
}

TEST_F(end_prompt_test, PromptAppearsEvenWithAnErrorLeftPending) {
  g_error.error_pending = 62;
  start_end_statement();
  ASSERT_TRUE(wait_until(waiting_for_key, 2000));
  key_down(k_enter);
  ASSERT_TRUE(wait_until(parked, 2000));
  EXPECT_EQ(g_flags.end_requested.load(), 1);
}

// A note (where a window without a console put the run's notes) comes as
// the program's next line before the prompt; an empty one prints nothing.
void expect_note_row(std::string (*note)(), const std::string& row_3) {
  view_print(1, 24, true);
  print_text("line 1", true);
  print_text("line 2", true);
  end_prompt_set_note(note);
  std::thread([] { end_statement(); }).detach();
  ASSERT_TRUE(wait_until([] { return g_flags.key_wait.load() == key_wait_end; }, 2000));
  EXPECT_EQ(row_text(2), padded("line 2"));
  EXPECT_EQ(row_text(3), padded(row_3));
  EXPECT_EQ(row_text(4), padded(""));
  EXPECT_EQ(row_text(25), padded(prompt));
}

TEST_F(end_prompt_test, NoteIsThePrintedLineBeforeThePrompt) {
  started_ = true;
  expect_note_row([] { return std::string("Notes on this run are in C:\\wcmerge.log"); },
                  "Notes on this run are in C:\\wcmerge.log");
}

TEST_F(end_prompt_test, EmptyNotePrintsNothing) {
  started_ = true;
  expect_note_row([] { return std::string(); }, "");
}

}  // namespace
