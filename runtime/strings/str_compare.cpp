// String comparisons: byte by byte as unsigned values, the shorter string
// smaller when the common part is equal. Truth values are -1 and 0.
#include <cstring>

#include "runtime/strings/str_ops.h"

namespace {

// Only ASCII A-Z are folded; bytes of 128 and up compare unchanged.
int32_t fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int32_t by_length(const str_desc* a, const str_desc* b) {
  return a->length < b->length ? -1 : a->length > b->length ? 1 : 0;
}

int32_t truth(bool b) { return b ? -1 : 0; }

}  // namespace

// memcmp compares unsigned bytes. When the common part is equal, length decides: "AB" against
// "ABC" gives -1, and two equal strings give 0.
int32_t str_compare(const str_desc* a, const str_desc* b) {
  const int32_t common = a->length < b->length ? a->length : b->length;
  if (common > 0) {
    const int r = std::memcmp(a->chars, b->chars, static_cast<size_t>(common));
    if (r != 0) return r < 0 ? -1 : 1;
  }
  return by_length(a, b);
}

// "abc" against "ABD" folds to 'c' against 'd' and gives -1.
int32_t str_compare_nocase(const str_desc* a, const str_desc* b) {
  const int32_t common = a->length < b->length ? a->length : b->length;
  for (int32_t i = 0; i < common; ++i) {
    const int32_t x = fold(a->chars[i]);
    const int32_t y = fold(b->chars[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return by_length(a, b);
}

// memcmp is skipped at length 0 because chars may then be null.
int32_t str_equal(const str_desc* a, const str_desc* b) {
  return truth(
      a->length == b->length &&
      (a->length == 0 || std::memcmp(a->chars, b->chars, static_cast<size_t>(a->length)) == 0));
}
// Bitwise not turns -1 into 0 and 0 into -1.
int32_t str_not_equal(const str_desc* a, const str_desc* b) { return ~str_equal(a, b); }
int32_t str_less(const str_desc* a, const str_desc* b) { return truth(str_compare(a, b) < 0); }
int32_t str_greater(const str_desc* a, const str_desc* b) { return truth(str_compare(a, b) > 0); }
int32_t str_less_equal(const str_desc* a, const str_desc* b) {
  return truth(str_compare(a, b) <= 0);
}
int32_t str_greater_equal(const str_desc* a, const str_desc* b) {
  return truth(str_compare(a, b) >= 0);
}
