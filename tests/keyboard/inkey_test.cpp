// INKEY$: the empty queue, a pending error, and one writer and one reader
// on two threads.
#include <thread>

#include "runtime/control/error.h"
#include "runtime/lowmem/lowmem.h"
#include "tests/keyboard/keyboard_fixture.h"

using inkey_test = keyboard_fixture;

TEST_F(inkey_test, empty_queue_gives_nothing_every_time) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(inkey(), "");
  EXPECT_EQ(lowmem_load(lowmem_key_head), 30);
  EXPECT_EQ(lowmem_load(lowmem_key_tail), 30);
}

TEST_F(inkey_test, pending_error_leaves_the_queue_alone) {
  chord({'k'});
  g_error.error_pending = 62;
  EXPECT_EQ(inkey(), "");
  g_error.error_pending = 0;
  EXPECT_EQ(inkey(), "k");
}

TEST_F(inkey_test, head_and_tail_bytes_step_through_the_ring) {
  for (int i = 0; i < 15; ++i) chord({'a'});
  EXPECT_EQ(lowmem_load(lowmem_key_tail), 60);
  EXPECT_EQ(lowmem_load(lowmem_key_tail + 1), 0);
  inkey();
  chord({'b'});
  EXPECT_EQ(lowmem_load(lowmem_key_tail), 30);
  EXPECT_EQ(lowmem_load(lowmem_key_buffer + 30), 'b');
  EXPECT_EQ(lowmem_load(lowmem_key_buffer + 31), 48);
}

// The display thread presses keys while the program thread reads them:
// every keystroke arrives once and in order.
TEST_F(inkey_test, writer_and_reader_threads_agree) {
  constexpr int total = 3000;
  std::thread writer([] {
    for (int i = 0; i < total; ++i) {
      while (key_queue_count() >= 15) std::this_thread::yield();
      key_down('a' + i % 26);
      key_up('a' + i % 26);
    }
  });
  int received = 0;
  while (received < total) {
    std::string k = inkey();
    if (k.empty()) continue;
    ASSERT_EQ(k, std::string(1, char('a' + received % 26))) << received;
    ++received;
  }
  writer.join();
  EXPECT_EQ(inkey(), "");
}
