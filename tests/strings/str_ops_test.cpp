// String functions and comparisons: results for permanent and temporary
// arguments, the in-place rule and the error cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/control/error.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"
#include "runtime/strings/str_store_state.h"
#include "tests/support/runtime_fixture.h"

using namespace strings_internal;

namespace {

// Declares no members of its own, so every test here relies only on the setup and teardown that
// runtime_fixture provides.
class StrOps : public runtime_fixture {};

std::string text(const str_desc* s) {
  return std::string(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
}

// Allocates a store string of t's length, permanent or temporary by the flag, then fills it; for
// empty text the copy is skipped, so chars is never written when the length is 0.
str_desc* make(const std::string& t, bool temporary) {
  str_desc* s = str_new(static_cast<uint32_t>(t.size()), temporary);
  if (!t.empty()) std::memcpy(s->chars, t.data(), t.size());
  return s;
}
// var gives a permanent string and tmp a registered temporary; both go through make.
str_desc* var(const std::string& t) { return make(t, false); }
str_desc* tmp(const std::string& t) { return make(t, true); }

// Slot 0 of the temporary list is skipped, and released slots hold str_dead() rather than being
// removed, so only real entries are counted.
int live_temps() {
  int n = 0;
  for (uint32_t i = 1; i < g_strings.temp_list.count; ++i)
    n += g_strings.temp_list.entries[i] != str_dead();
  return n;
}

}  // namespace

TEST_F(StrOps, SlicingAndTrimmingResults) {
  struct Case {
    const char* name;
    str_desc* (*op)(str_desc*);
    const char* in;
    const char* want;
  };
  // MID$ counts from 1 and a start below 1 eats into the count: MID$("abcd", -1, 5) keeps 5 - 2 =
  // 3 characters, "abc"; INT32_MIN with INT32_MAX must give empty. Trimming removes blanks only,
  // not tabs, and case mapping changes ASCII letters only, leaving bytes above 127.
  const Case cases[] = {
      {"LEFT$ 2", [](str_desc* s) { return str_left(s, 2); }, "abc", "ab"},
      {"LEFT$ -6", [](str_desc* s) { return str_left(s, -6); }, "abc", ""},
      {"RIGHT$ 2", [](str_desc* s) { return str_right(s, 2); }, "abc", "bc"},
      {"RIGHT$ -1", [](str_desc* s) { return str_right(s, -1); }, "abc", ""},
      {"MID$ 2,2", [](str_desc* s) { return str_mid(s, 2, 2, true); }, "abcd", "bc"},
      {"MID$ 0,2", [](str_desc* s) { return str_mid(s, 0, 2, true); }, "abcd", "a"},
      {"MID$ -1,5", [](str_desc* s) { return str_mid(s, -1, 5, true); }, "abcd", "abc"},
      {"MID$ 3,99", [](str_desc* s) { return str_mid(s, 3, 99, true); }, "abcd", "cd"},
      {"MID$ 5,1", [](str_desc* s) { return str_mid(s, 5, 1, true); }, "abcd", ""},
      {"MID$ 2,0", [](str_desc* s) { return str_mid(s, 2, 0, true); }, "abcd", ""},
      {"MID$ 3", [](str_desc* s) { return str_mid(s, 3, 0, false); }, "abcd", "cd"},
      {"MID$ -4", [](str_desc* s) { return str_mid(s, -4, 0, false); }, "abcd", "abcd"},
      {"MID$ 9", [](str_desc* s) { return str_mid(s, 9, 0, false); }, "abcd", ""},
      {"MID$ min,max", [](str_desc* s) { return str_mid(s, INT32_MIN, INT32_MAX, true); }, "abcd",
       ""},
      {"RTRIM$", str_rtrim, "  a b  ", "  a b"},
      {"RTRIM$ tab", str_rtrim, "ab\t", "ab\t"},
      {"RTRIM$ spaces", str_rtrim, "   ", ""},
      {"LTRIM$", str_ltrim, "  a b  ", "a b  "},
      {"LTRIM$ tab", str_ltrim, "\tab", "\tab"},
      {"LTRIM$ spaces", str_ltrim, "   ", ""},
      {"TRIM", str_trim, "  a b  ", "a b"},
      {"UCASE$", str_ucase, "aZ9{`~\xe4", "AZ9{`~\xe4"},
      {"LCASE$", str_lcase, "Az9[@\xc4", "az9[@\xc4"},
  };
  // Each case runs on three argument kinds: a permanent string must stay unchanged, a store
  // temporary is edited in place and returned, and a read-only temporary over outside characters
  // must be copied.
  for (const Case& c : cases) {
    // A permanent argument is copied and left alone.
    str_desc* v = var(c.in);
    str_desc* r = c.op(v);
    EXPECT_EQ(text(r), c.want) << c.name;
    EXPECT_EQ(text(v), c.in) << c.name;
    // A reusable temporary is returned itself.
    str_desc* t = tmp(c.in);
    // pool_used is read before the call so the check below proves no new characters were allocated
    // for the in-place edit.
    const uint32_t used = str_store_view().pool_used;
    str_desc* rt = c.op(t);
    EXPECT_EQ(rt, t) << c.name;
    EXPECT_EQ(text(rt), c.want) << c.name;
    EXPECT_EQ(str_store_view().pool_used, used) << c.name;
    // A read-only temporary is copied, its characters untouched.
    std::string outside = c.in;
    str_desc* ro = str_from_chars(outside.data(), static_cast<uint32_t>(outside.size()));
    str_desc* rr = c.op(ro);
    EXPECT_EQ(text(rr), c.want) << c.name;
    EXPECT_EQ(outside, c.in) << c.name;
    // Releases every temporary from index 1 up, so each case starts with an empty temporary list.
    str_free_temps(1, 0);
  }
}

// When the result is the whole text, the argument itself comes back, even a permanent one;
// temp_count staying at 1, the reserved slot, proves no temporary was made.
TEST_F(StrOps, WholeStringResultsAreTheArgumentItself) {
  str_desc* v = var("abc");
  EXPECT_EQ(str_left(v, 10), v);
  EXPECT_EQ(str_right(v, 3), v);
  EXPECT_EQ(str_mid(v, 1, 3, true), v);
  EXPECT_EQ(str_rtrim(v), v);
  EXPECT_EQ(str_ltrim(v), v);
  EXPECT_EQ(str_store_view().temp_count, 1u);
}

// Concatenating with an empty string returns the other side unchanged; after two concatenations
// only r2 is live, so the consumed temporary arguments and r are all released, and the same
// temporary passed twice is read before its single release.
TEST_F(StrOps, ConcatenationConsumesTemporaries) {
  str_desc* v = var("ab");
  str_desc* e = var("");
  EXPECT_EQ(str_concat(v, e), v);  // nothing allocated
  EXPECT_EQ(str_concat(e, v), v);
  str_desc* r = str_concat(v, tmp("cd"));
  EXPECT_EQ(text(r), "abcd");
  EXPECT_EQ(r->is_temp, 1);
  str_desc* r2 = str_concat(r, tmp("ef"));
  EXPECT_EQ(text(r2), "abcdef");
  EXPECT_EQ(live_temps(), 1);  // only the result is left
  str_desc* t = tmp("xy");
  EXPECT_EQ(text(str_concat(t, t)), "xyxy");  // released once
  EXPECT_EQ(text(v), "ab");
}

// RTRIM$ of a permanent string copies once and LTRIM$ trims that copy in place; str_assign then
// takes over its characters (same chars pointer) and drops it from the temporary list, so the
// later sweep leaves v intact.
TEST_F(StrOps, TrimOfAVariableAssignedBackCopiesOnceAndLeavesNoTemporary) {
  str_desc* v = var("  name  ");
  const uint32_t mark = str_temp_mark();
  str_desc* trimmed = str_ltrim(str_rtrim(v));
  EXPECT_EQ(str_store_view().temp_count, mark + 1);  // one copy, trimmed in place
  uint8_t* chars = trimmed->chars;
  str_assign(v, trimmed);
  EXPECT_EQ(v->chars, chars);  // taken over, not copied again
  EXPECT_EQ(text(v), "name");
  EXPECT_EQ(str_store_view().temp_count, mark);
  str_free_temps(mark, 0);
  EXPECT_EQ(text(v), "name");
}

// str_compare orders by unsigned byte value, then by length, returning -1, 0 or 1; the relational
// functions return -1 for true and 0 for false.
TEST_F(StrOps, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int32_t compare;
  };
  const Case cases[] = {
      {"", "", 0},   {"a", "A", 1},      {"AB", "A", 1},      {"B", "AB", 1},
      {"", "x", -1}, {"abc", "abd", -1}, {"\x80", "\x7f", 1}, {"ab", "ab", 0},
  };
  for (const Case& c : cases) {
    str_desc* a = str_from_cstring(c.a);
    str_desc* b = str_from_cstring(c.b);
    EXPECT_EQ(str_compare(a, b), c.compare) << c.a << " " << c.b;
    EXPECT_EQ(str_equal(a, b), c.compare == 0 ? -1 : 0) << c.a << " " << c.b;
    EXPECT_EQ(str_not_equal(a, b), c.compare != 0 ? -1 : 0) << c.a << " " << c.b;
    EXPECT_EQ(str_less(a, b), c.compare < 0 ? -1 : 0) << c.a << " " << c.b;
    EXPECT_EQ(str_greater(a, b), c.compare > 0 ? -1 : 0) << c.a << " " << c.b;
    EXPECT_EQ(str_less_equal(a, b), c.compare <= 0 ? -1 : 0) << c.a << " " << c.b;
    EXPECT_EQ(str_greater_equal(a, b), c.compare >= 0 ? -1 : 0) << c.a << " " << c.b;
  }
  // Case folding affects letters only: '[' still sorts below '{' after folding either way, so "a["
  // is less than "A{".
  EXPECT_EQ(str_compare_nocase(str_from_cstring("abC"), str_from_cstring("ABc")), 0);
  EXPECT_EQ(str_compare_nocase(str_from_cstring("a["), str_from_cstring("A{")), -1);
}

// Out-of-range arguments give an empty string or 0 and leave error 5 pending, cleared by
// error_reset before the next check; a negative count to SPACE$ or STRING$ gives empty without
// error, and STRING$ uses only the low byte of its code, so 0x141 gives "A".
TEST_F(StrOps, CharacterFunctionsAndTheirErrors) {
  EXPECT_EQ(text(str_chr(65)), "A");
  EXPECT_EQ(g_error.error_pending, 0u);
  EXPECT_EQ(text(str_chr(256)), "");
  EXPECT_EQ(g_error.error_pending, 5u);
  error_reset();
  EXPECT_EQ(text(str_chr(-1)), "");
  EXPECT_EQ(g_error.error_pending, 5u);
  error_reset();
  str_desc* s = str_from_cstring("AB\xff");
  EXPECT_EQ(str_asc(s), 65);
  EXPECT_EQ(str_asc(s, 3), 255);
  EXPECT_EQ(g_error.error_pending, 0u);
  EXPECT_EQ(str_asc(s, 4), 0);
  EXPECT_EQ(g_error.error_pending, 5u);
  error_reset();
  EXPECT_EQ(str_asc(str_from_cstring("")), 0);
  EXPECT_EQ(g_error.error_pending, 5u);
  error_reset();
  EXPECT_EQ(text(str_space(3)), "   ");
  EXPECT_EQ(text(str_space(-2)), "");
  EXPECT_EQ(text(str_string(2, 0x141)), "AA");
  EXPECT_EQ(text(str_string(-1, 65)), "");
  EXPECT_EQ(g_error.error_pending, 0u);
}

// Positions are 1-based and 0 means not found; an empty search text matches at the start position
// unless the start is given as 0, a negative start acts as 1, and an empty text searched for empty
// gives 0.
TEST_F(StrOps, Instr) {
  struct Case {
    int32_t start;
    bool start_given;
    const char* s;
    const char* find;
    int32_t want;
  };
  const Case cases[] = {
      {0, false, "ABXABX", "X", 3}, {4, true, "ABXABX", "X", 6}, {0, false, "ABX", "", 1},
      {2, true, "ABX", "", 2},      {0, true, "ABX", "", 0},     {-3, true, "ABX", "B", 2},
      {4, true, "ABX", "X", 0},     {0, false, "", "", 0},       {0, false, "AB", "ABC", 0},
      {0, false, "ABAB", "BA", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str_instr(c.start, str_from_cstring(c.s), str_from_cstring(c.find), c.start_given),
              c.want)
        << c.s << " " << c.find << " " << c.start;
  // The reverse search runs backward from the start, or from the end when none is given; a start
  // past the end is limited, so 99 still finds "AB" at 4 in "ABXAB".
  const Case reverse[] = {
      {0, false, "ABXABX", "X", 6}, {5, true, "ABXABX", "X", 3}, {0, false, "ABXABX", "AB", 4},
      {2, true, "ABXABX", "X", 0},  {0, false, "AB", "ABC", 0},  {99, true, "ABXAB", "AB", 4},
  };
  for (const Case& c : reverse)
    EXPECT_EQ(
        str_instr_rev(c.start, str_from_cstring(c.s), str_from_cstring(c.find), c.start_given),
        c.want)
        << c.s << " " << c.find << " " << c.start;
}

// The MID$ statement writes into d without changing its length, limited by the room after start
// and by the count; a start below 1 skips that many source bytes and count, so start 0 writes "yz"
// at 1 and start -1 with count 2 writes nothing.
TEST_F(StrOps, MidStatementOverwritesWithinTheDestination) {
  struct Case {
    int32_t start;
    int32_t n;
    bool n_given;
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      {2, 0, false, "xy", "axyde"},  {4, 0, false, "xyz", "abcxy"}, {2, 1, true, "xyz", "axcde"},
      {0, 0, false, "xyz", "yzcde"}, {-1, 2, true, "xyz", "abcde"}, {6, 0, false, "x", "abcde"},
      {1, -1, true, "x", "abcde"},
  };
  for (const Case& c : cases) {
    str_desc* d = var("abcde");
    str_mid_assign(d, c.start, c.n, c.n_given, str_from_cstring(c.src));
    EXPECT_EQ(text(d), c.want) << c.start << " " << c.src;
    EXPECT_EQ(d->length, 5);
  }
  str_desc* d = var("abcde");
  // With an error already pending, the assignment must leave d untouched.
  raise_error(62);
  str_mid_assign(d, 1, 0, false, str_from_cstring("zz"));
  EXPECT_EQ(text(d), "abcde");
}

// LSET pads the 5-byte field with blanks on the right, RSET on the left, and a longer source is
// cut to its first 5 bytes; the field is the caller's array, so results are read straight from it,
// and a pending error blocks the write.
TEST_F(StrOps, LsetAndRsetJustifyInTheFixedLength) {
  char field[5];
  str_desc* f = str_new_fixed(field, 5, false);
  str_lset(f, str_from_cstring("ab"));
  EXPECT_EQ(std::string(field, 5), "ab   ");
  str_rset(f, tmp("ab"));
  EXPECT_EQ(std::string(field, 5), "   ab");
  str_rset(f, str_from_cstring("abcdefg"));
  EXPECT_EQ(std::string(field, 5), "abcde");
  raise_error(62);
  str_lset(f, str_from_cstring("zz"));
  EXPECT_EQ(std::string(field, 5), "abcde");
}

// Each MK function and its CV partner must round-trip exactly; MKD$ gives 8 bytes, and CVL of a
// 3-byte text returns 0 with error 5 pending.
TEST_F(StrOps, PackedNumbersRoundTrip) {
  EXPECT_EQ(str_cvi(str_mki(-2)), -2);
  EXPECT_EQ(str_cvl(str_mkl(123456789)), 123456789);
  EXPECT_EQ(str_cvint64(str_mkint64(INT64_MIN)), INT64_MIN);
  EXPECT_EQ(str_cvs(str_mks(1.5f)), 1.5f);
  EXPECT_EQ(str_cvd(str_mkd(0.1)), 0.1);
  EXPECT_EQ(str_mkd(1)->length, 8);
  EXPECT_EQ(g_error.error_pending, 0u);
  EXPECT_EQ(str_cvl(str_from_cstring("abc")), 0);
  EXPECT_EQ(g_error.error_pending, 5u);
}
