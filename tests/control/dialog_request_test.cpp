// The runtime's dialog request between a thread that raises boxes and a
// front end's thread that shows them: the answer comes back, the wake-up
// runs, boxes from two threads are shown one after the other, and an asker
// that gives up while the process stops leaves the request usable.
#include "runtime/control/dialog_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"

namespace {

std::atomic<int> g_wakes{0};
void count_wake() { g_wakes.fetch_add(1); }

// The front end's side: waits for a box (at most 10 s) and returns it.
const dialog_request* wait_for_box() {
  for (uint32_t waited = 0; waited < 10000; waited += 2) {
    if (const dialog_request* asked = dialog_request_waiting()) return asked;
    plat_sleep_ms(2);
  }
  return nullptr;
}

class dialog_request_test : public ::testing::Test {
 protected:
  void SetUp() override {
    flags_reset();
    g_wakes.store(0);
    dialog_request_set_wake(count_wake);
  }
  void TearDown() override {
    dialog_request_set_wake(nullptr);
    flags_reset();
  }
};

TEST_F(dialog_request_test, boxes_from_two_threads_are_shown_in_turn_and_answered) {
  EXPECT_EQ(dialog_request_waiting(), nullptr);
  auto first = std::async(std::launch::async, [] {
    return dialog_request_ask("first", "One", mb_yesno, dialog_stop::wait);
  });
  const dialog_request* asked = wait_for_box();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->text, "first");
  EXPECT_EQ(asked->caption, "One");
  EXPECT_EQ(asked->style, mb_yesno);
  EXPECT_GE(g_wakes.load(), 1);
  // A second box waits while the first is on screen.
  auto second = std::async(
      std::launch::async, [] { return dialog_request_ask("second", "Two", 0, dialog_stop::wait); });
  plat_sleep_ms(20);
  EXPECT_EQ(dialog_request_waiting()->text, "first");
  dialog_request_answer(id_yes);
  EXPECT_EQ(first.get(), id_yes);
  asked = wait_for_box();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->text, "second");
  dialog_request_answer(id_ok);
  EXPECT_EQ(second.get(), id_ok);
  EXPECT_EQ(dialog_request_waiting(), nullptr);
}

TEST_F(dialog_request_test, an_asker_that_gives_up_when_stopping_leaves_the_request_usable) {
  auto asker = std::async(std::launch::async, [] {
    return dialog_request_ask("stop?", "Box", mb_yesno, dialog_stop::give_up);
  });
  ASSERT_NE(wait_for_box(), nullptr);
  g_flags.stop_requested.store(1);
  EXPECT_EQ(asker.get(), id_no);  // no answer came: No
  // The front end still shows the box until it is answered; its late answer
  // frees the request for the next box.
  ASSERT_NE(dialog_request_waiting(), nullptr);
  dialog_request_answer(id_yes);
  EXPECT_EQ(dialog_request_waiting(), nullptr);
  g_flags.stop_requested.store(0);
  auto next = std::async(std::launch::async,
                         [] { return dialog_request_ask("next", "Box", 0, dialog_stop::give_up); });
  const dialog_request* asked = wait_for_box();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->text, "next");
  dialog_request_answer(id_ok);
  EXPECT_EQ(next.get(), id_ok);
}

}  // namespace
