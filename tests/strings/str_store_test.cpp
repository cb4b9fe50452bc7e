// The string store: descriptors, string_pool, the low pool, temporaries,
// assignment and static storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"
#include "tests/support/runtime_fixture.h"

namespace {

class StrStore : public runtime_fixture {};

std::string text(const str_desc* s) {
  return std::string(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
}

// A permanent pool string holding `t`.
str_desc* var(const std::string& t) {
  str_desc* s = str_new(static_cast<uint32_t>(t.size()), false);
  if (!t.empty()) std::memcpy(s->chars, t.data(), t.size());
  return s;
}

// A pool temporary holding `t`.
str_desc* tmp(const std::string& t) {
  str_desc* s = str_new(static_cast<uint32_t>(t.size()), true);
  if (!t.empty()) std::memcpy(s->chars, t.data(), t.size());
  return s;
}

uint32_t offset(const str_desc* s) {
  return static_cast<uint32_t>(s->chars - str_store_view().pool);
}

}  // namespace

TEST_F(StrStore, NewEmptyStringConsumes32Bytes) {
  const uint32_t before = str_store_view().pool_used;
  str_desc* s = str_new(0, false);
  EXPECT_EQ(str_store_view().pool_used, before + 32);
  EXPECT_EQ(s->length, 0);
  EXPECT_EQ(s->is_temp, 0);
  str_desc* t = str_new(5, true);
  EXPECT_EQ(offset(t), before + 32);
  EXPECT_EQ(str_store_view().pool_used, before + 32 + 37);
  EXPECT_EQ(t->is_temp, 1);
  EXPECT_NE(t->temp_index, 0u);
}

TEST_F(StrStore, StartUpLowMemoryStrings) {
  const string_store_view v = str_store_view();
  const uint8_t* segment = lowmem_ptr(lowmem_string_segment);
  EXPECT_EQ(empty_string->length, 0);
  EXPECT_EQ(text(space_string), " ");
  EXPECT_EQ(v.temp_count, 1u);
  EXPECT_EQ(v.pool_used, 0u);
  // The first descriptor sits 12 bytes below the segment end; each holds
  // the length then the offset of the characters, both 16-bit.
  EXPECT_EQ(empty_string->low_desc_offset, 65524);
  EXPECT_EQ(space_string->low_desc_offset, 65520);
  const uint8_t want[] = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(segment + 65520, want, sizeof want), 0);
  EXPECT_EQ(v.low_top, 257u);
  EXPECT_EQ(v.low_desc_top, 65520u);
}

TEST_F(StrStore, TemporaryTakenOverByAssignment) {
  str_desc* v = var("0123456789");
  str_desc* t = tmp("hello, world");
  const uint32_t old_entry = v->pool_index;
  uint8_t* chars = t->chars;
  const uint32_t temp_entry = t->pool_index;
  const uint32_t temps = str_store_view().temp_count;
  EXPECT_EQ(str_assign(v, t), v);
  EXPECT_EQ(v->chars, chars);  // nothing copied
  EXPECT_EQ(text(v), "hello, world");
  EXPECT_EQ(v->pool_index, temp_entry);
  EXPECT_EQ(str_store_view().pool_list[temp_entry], v);
  EXPECT_EQ(str_store_view().pool_list[old_entry], str_dead());
  EXPECT_EQ(str_store_view().temp_count, temps - 1);
  // The temporary's record went straight back to the free stack.
  EXPECT_EQ(str_new(0, false), t);
}

TEST_F(StrStore, TakeOverOfTheLastSlotKeepsTheLastSlotLive) {
  str_desc* t = tmp("abc");
  str_desc* v = var("x");  // v in the last entry; its entry dies in the take-over
  str_assign(v, t);
  const string_store_view s = str_store_view();
  ASSERT_GT(s.pool_count, 0u);
  EXPECT_NE(s.pool_list[s.pool_count - 1], str_dead());
  EXPECT_EQ(text(v), "abc");
}

TEST_F(StrStore, AssignShorterStaysInPlace) {
  str_desc* v = var("0123456789");
  uint8_t* chars = v->chars;
  str_desc* w = var("abc");
  str_assign(v, w);
  EXPECT_EQ(v->chars, chars);
  EXPECT_EQ(text(v), "abc");
  EXPECT_EQ(text(w), "abc");  // a permanent source is left alone
  str_assign(v, v);
  EXPECT_EQ(text(v), "abc");
}

TEST_F(StrStore, GrowsIntoItsSpareBytesNextToAnotherString) {
  str_desc* v = var("ab");
  str_desc* next = var("next");
  uint8_t* chars = v->chars;
  const std::string grown(34, 'g');  // 2 characters + 32 spare bytes
  str_assign(v, str_from_chars(grown.data(), 34));
  EXPECT_EQ(v->chars, chars);
  EXPECT_EQ(text(v), grown);
  EXPECT_EQ(text(next), "next");
  // One byte more no longer fits before `next`: v moves behind it.
  const std::string more(35, 'm');
  str_assign(v, str_from_chars(more.data(), 35));
  EXPECT_GT(v->chars, next->chars);
  EXPECT_EQ(text(v), more);
  EXPECT_EQ(text(next), "next");
  EXPECT_EQ(str_store_view().pool_list[str_store_view().pool_count - 1], v);
}

TEST_F(StrStore, GrowsAtThePoolEndPastDeadStrings) {
  str_desc* v = var("ab");
  str_free(str_new(10, false));  // dead behind v
  const std::string grown(200, 'x');
  uint8_t* chars = v->chars;
  str_assign(v, str_from_chars(grown.data(), 200));
  EXPECT_EQ(v->chars, chars);
  EXPECT_EQ(str_store_view().pool_count, v->pool_index + 1);
  EXPECT_EQ(str_store_view().pool_used, offset(v) + 200);
}

TEST_F(StrStore, FixedLengthDestinationPadsOrCuts) {
  char storage[5] = {'x', 'x', 'x', 'x', 'x'};
  str_desc* f = str_new_fixed(storage, 5, false);
  str_assign(f, str_from_cstring("ab"));
  EXPECT_EQ(std::string(storage, 5), "ab   ");
  str_assign(f, tmp("1234567"));
  EXPECT_EQ(std::string(storage, 5), "12345");
  EXPECT_EQ(f->length, 5);
  EXPECT_EQ(str_store_view().temp_count, 1u);  // both sources were consumed
}

// Bytes from a read buffer land as a read-only string over them would: in
// place, grown, into a fixed-length string, or into a low-memory string,
// and nothing is left on the temporaries' list.
TEST_F(StrStore, AssigningOutsideBytesListsNoTemporary) {
  const uint32_t temps = str_store_view().temp_count;
  const std::string longer(300, 'L');
  str_desc* v = var("0123456789");
  str_desc* next = var("next");  // makes the growth move or pass it
  str_assign_chars(v, "abc", 3);
  EXPECT_EQ(text(v), "abc");
  str_assign_chars(v, longer.data(), static_cast<uint32_t>(longer.size()));
  EXPECT_EQ(text(v), longer);
  EXPECT_EQ(text(next), "next");
  str_assign_chars(v, nullptr, 0);
  EXPECT_EQ(v->length, 0);

  char storage[5] = {'x', 'x', 'x', 'x', 'x'};
  str_desc* f = str_new_fixed(storage, 5, false);
  str_assign_chars(f, "ab", 2);
  EXPECT_EQ(std::string(storage, 5), "ab   ");
  str_assign_chars(f, "1234567", 7);
  EXPECT_EQ(std::string(storage, 5), "12345");

  str_desc* low = str_new_low(2, false);
  str_assign_chars(low, longer.data(), 40);
  EXPECT_EQ(text(low), longer.substr(0, 40));
  EXPECT_EQ(str_store_view().temp_count, temps);
}

TEST_F(StrStore, FixedStringInTheSegmentGetsALowDescriptor) {
  uint8_t* place = lowmem_ptr(lowmem_string_segment) + 1000;
  str_desc* f = str_new_fixed(place, 6, false);
  ASSERT_NE(f->low_desc, nullptr);
  EXPECT_EQ(f->low_desc[0], 6);
  EXPECT_EQ(f->low_desc[2] | f->low_desc[3] << 8, 1000);
  uint8_t outside[4];
  EXPECT_EQ(str_new_fixed(outside, 4, false)->low_desc, nullptr);
}

TEST_F(StrStore, FreeTempsSweepsOnlyAboveTheMarkAndSkipsReleased) {
  str_desc* below = tmp("below");
  const uint32_t mark = str_temp_mark();
  EXPECT_EQ(str_free_temps(mark, 42), 42);  // nothing above the mark
  EXPECT_EQ(str_temp_mark(), mark);
  str_desc* a = tmp("a");
  str_desc* b = tmp("b");
  str_desc* c = tmp("c");
  str_free(b);  // already consumed by an operation
  (void)a;
  (void)c;
  EXPECT_EQ(str_free_temps(mark, -1), -1);
  EXPECT_EQ(str_temp_mark(), mark);
  EXPECT_EQ(text(below), "below");
  EXPECT_EQ(str_store_view().pool_list[below->pool_index], below);
  // Every record came back exactly once: three new strings reuse the three.
  std::vector<str_desc*> reused = {str_new(0, false), str_new(0, false), str_new(0, false)};
  std::sort(reused.begin(), reused.end());
  std::vector<str_desc*> released = {a, b, c};
  std::sort(released.begin(), released.end());
  EXPECT_EQ(reused, released);
}

TEST_F(StrStore, ReleasingTheLastStringMovesPoolUsedBack) {
  str_desc* a = var("aaaa");
  str_desc* b = var("bb");
  str_free(b);
  EXPECT_EQ(str_store_view().pool_used, offset(a) + 4 + 32);
  str_free(a);
  EXPECT_EQ(str_store_view().pool_used, 0u);
  EXPECT_EQ(str_store_view().pool_count, 0u);
}

TEST_F(StrStore, ReleasingAReadOnlyTemporaryLeavesItsCharacters) {
  char owned[] = "keep";
  str_desc* r = str_from_cstring(owned);
  EXPECT_EQ(r->is_readonly, 1);
  EXPECT_EQ(r->length, 4);
  const uint32_t before = str_store_view().pool_used;
  str_free(r);
  EXPECT_STREQ(owned, "keep");
  EXPECT_EQ(str_store_view().pool_used, before);
  EXPECT_EQ(str_from_cstring(nullptr)->length, 0);
}

TEST_F(StrStore, PackingClosesGapsAndDoublesThePool) {
  str_desc* keep1 = var("first");
  str_desc* gap = str_new(1000, false);
  str_desc* keep2 = tmp("second");
  str_free(gap);
  const uint32_t capacity = str_store_view().pool_capacity;
  uint8_t* before = keep2->chars;
  // Packing alone makes room for this one: the pool keeps its size.
  str_desc* fits = str_new(capacity - 1000, true);
  EXPECT_EQ(str_store_view().pool_capacity, capacity);
  EXPECT_EQ(offset(keep1), 0u);
  EXPECT_EQ(offset(keep2), 5u);  // the gap behind "first" was wider than 32 bytes
  EXPECT_NE(keep2->chars, before);
  str_free(fits);
  // This one does not fit even after packing: the pool grows.
  str_desc* big = str_new(capacity, true);
  EXPECT_EQ(str_store_view().pool_capacity, 3 * capacity + 32);
  EXPECT_EQ(text(keep1), "first");
  EXPECT_EQ(text(keep2), "second");
  EXPECT_EQ(offset(big), offset(keep2) + 6);  // packing drops the last spare bytes
}

TEST_F(StrStore, LowMemoryStringsGrowAndPack) {
  str_desc* a = str_new_low(3, false);
  std::memcpy(a->chars, "abc", 3);
  str_desc* t = str_new_low(2, true);
  std::memcpy(t->chars, "zz", 2);
  EXPECT_EQ(t->low_desc, nullptr);
  const uint32_t a_off = static_cast<uint32_t>(a->chars - lowmem_ptr(lowmem_string_segment));
  EXPECT_EQ(a->low_desc[0], 3);
  EXPECT_EQ(a->low_desc[2] | a->low_desc[3] << 8, static_cast<int>(a_off));
  // Growing past the temporary relocates; the low descriptor follows.
  str_assign(a, str_from_cstring("abcdef"));
  const uint32_t new_off = static_cast<uint32_t>(a->chars - lowmem_ptr(lowmem_string_segment));
  EXPECT_GT(new_off, a_off);
  EXPECT_EQ(a->low_desc[0], 6);
  EXPECT_EQ(a->low_desc[2] | a->low_desc[3] << 8, static_cast<int>(new_off));
  // A low temporary assigned to a low variable is taken over.
  str_assign(a, t);
  EXPECT_EQ(text(a), "zz");
  EXPECT_EQ(a->low_desc[0], 2);
  // Filling the segment packs it: a's dead bytes are reclaimed.
  const string_store_view v = str_store_view();
  str_desc* fill = str_new_low(v.low_desc_top - v.low_top - 4, false);
  (void)fill;
  str_free(space_string);
  space_string = nullptr;
  str_desc* more = str_new_low(1, true);
  EXPECT_EQ(text(a), "zz");
  EXPECT_EQ(a->low_desc[2] | a->low_desc[3] << 8,
            static_cast<int>(a->chars - lowmem_ptr(lowmem_string_segment)));
  EXPECT_EQ(more->length, 1);
}

TEST_F(StrStore, StaticAllocRoundsUpAndChainsBlocks) {
  auto* a = static_cast<uint8_t*>(static_alloc(3));
  auto* b = static_cast<uint8_t*>(static_alloc(8));
  EXPECT_EQ(b - a, 8);
  // Larger than what is left: a new block, the old one stays.
  auto* big = static_cast<uint8_t*>(static_alloc(2u << 20));
  big[(2u << 20) - 1] = 1;
  a[0] = 1;
  auto* after = static_cast<uint8_t*>(static_alloc(16));
  EXPECT_EQ(after, big + (2u << 20));
}

using StrStoreDeath = StrStore;

TEST_F(StrStoreDeath, FullLowPoolIsCritical) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const string_store_view v = str_store_view();
  str_new_low(v.low_desc_top - v.low_top, true);
  EXPECT_EXIT(str_new_low(1, true), testing::ExitedWithCode(0), "Critical Error #13");
  EXPECT_EXIT(str_new_low(0, false), testing::ExitedWithCode(0), "Critical Error #14");
}

TEST_F(StrStoreDeath, HugeLengthIsCriticalNotAWrappedOffset) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(str_new(0xFFFFFFF0u, true), testing::ExitedWithCode(0), "Critical Error #12");
}
