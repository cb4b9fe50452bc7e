// The string store: descriptors, string_pool, the low pool, temporaries,
// assignment and static storage.
#include <gtest/gtest.h>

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
