// The BASIC string functions. A temporary argument that is neither fixed,
// read-only nor in low memory is reused in place (shortened, advanced or
// changed) and returned; any other argument is copied into a new temporary
// and never changed. Bytes only; the only blank is the space.
//
// Sections: helpers; concatenation; LEFT$, RIGHT$, MID$; trimming; case;
// CHR$, ASC, SPACE$, STRING$; INSTR; MID$ statement, LSET, RSET.
#include <algorithm>
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"

namespace {

bool reusable(const str_desc* s) {
  return s->is_temp && !s->is_fixed && !s->is_readonly && !s->in_low_memory;
}

void release_if_temp(str_desc* s) {
  if (s->is_temp) str_free(s);
}

// A new temporary holding n bytes of s from `from`; releases a temporary s.
str_desc* copy_part(str_desc* s, int32_t from, int32_t n) {
  str_desc* t = str_new(static_cast<uint32_t>(n), true);
  // s->chars is read after str_new: packing may have moved it.
  if (n > 0) std::memcpy(t->chars, s->chars + from, static_cast<size_t>(n));
  release_if_temp(s);
  return t;
}

// The n bytes of s from `from` (0-based), in place when s is reusable.
str_desc* part(str_desc* s, int32_t from, int32_t n) {
  if (from == 0 && n == s->length) return s;
  if (n <= 0) from = n = 0;
  if (reusable(s)) {
    s->chars += from;
    s->length = n;
    return s;
  }
  return copy_part(s, from, n);
}

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

template <class Map>
str_desc* map_case(str_desc* s, Map map) {
  if (s->length == 0) return s;
  str_desc* t = reusable(s) ? s : copy_part(s, 0, s->length);
  for (int32_t i = 0; i < t->length; ++i) t->chars[i] = map(t->chars[i]);
  return t;
}

str_desc* filled(int32_t n, uint8_t byte) {
  if (n < 0) n = 0;
  str_desc* t = str_new(static_cast<uint32_t>(n), true);
  if (n > 0) std::memset(t->chars, byte, static_cast<size_t>(n));
  return t;
}

// 0-based position of `find` in s at or after `from`, or -1.
int64_t search(const str_desc* s, const str_desc* find, int64_t from) {
  const int64_t last = static_cast<int64_t>(s->length) - find->length;
  for (int64_t i = from; i <= last; ++i)
    if (std::memcmp(s->chars + i, find->chars, static_cast<size_t>(find->length)) == 0) return i;
  return -1;
}

}  // namespace

str_desc* str_concat(str_desc* a, str_desc* b) {
  if (b->length == 0) return a;
  if (a->length == 0) return b;
  const int64_t total = static_cast<int64_t>(a->length) + b->length;
  if (total > str_length_limit()) {
    raise_error(14);
    release_if_temp(a);
    if (b != a) release_if_temp(b);
    return str_new(0, true);
  }
  str_desc* t = str_new(static_cast<uint32_t>(total), true);
  std::memcpy(t->chars, a->chars, static_cast<size_t>(a->length));
  std::memcpy(t->chars + a->length, b->chars, static_cast<size_t>(b->length));
  release_if_temp(a);
  if (b != a) release_if_temp(b);  // the same temporary on both sides is released once
  return t;
}

str_desc* str_left(str_desc* s, int32_t n) {
  n = std::clamp(n, 0, s->length);
  return part(s, 0, n);
}

str_desc* str_right(str_desc* s, int32_t n) {
  n = std::clamp(n, 0, s->length);
  return part(s, s->length - n, n);
}

str_desc* str_mid(str_desc* s, int32_t start, int32_t n, bool n_given) {
  int64_t from = start;
  int64_t count = n;
  if (n_given) {
    if (from <= 0) {
      count -= 1 - from;
      from = 1;
    }
  } else {
    if (from <= 0) from = 1;
    count = static_cast<int64_t>(s->length) - from + 1;
  }
  if (count <= 0 || from > s->length) return part(s, 0, 0);
  count = std::min<int64_t>(count, static_cast<int64_t>(s->length) - from + 1);
  return part(s, static_cast<int32_t>(from - 1), static_cast<int32_t>(count));
}

str_desc* strings_internal::cut_trailing_blanks(str_desc* s) {
  int32_t n = s->length;
  while (n > 0 && s->chars[n - 1] == ' ') --n;
  return part(s, 0, n);
}

str_desc* strings_internal::cut_leading_blanks(str_desc* s) {
  int32_t skip = 0;
  while (skip < s->length && s->chars[skip] == ' ') ++skip;
  return part(s, skip, s->length - skip);
}

str_desc* str_trim(str_desc* s) { return str_rtrim(str_ltrim(s)); }

str_desc* str_ucase(str_desc* s) { return map_case(s, upper); }
str_desc* str_lcase(str_desc* s) { return map_case(s, lower); }

str_desc* str_chr(int32_t n) {
  if (n < 0 || n > 255) {
    raise_error(5);
    return str_new(0, true);
  }
  return filled(1, static_cast<uint8_t>(n));
}

int32_t str_asc(str_desc* s, int32_t pos) {
  if (s->length == 0 || pos < 1 || pos > s->length) {
    raise_error(5);
    return 0;
  }
  return s->chars[pos - 1];
}

str_desc* str_space(int32_t n) { return filled(n, ' '); }

str_desc* str_string(int32_t n, int32_t code) { return filled(n, static_cast<uint8_t>(code)); }

int32_t str_instr(int32_t start, str_desc* s, str_desc* find, bool start_given) {
  if (!start_given) start = 1;
  if (s->length == 0) return 0;
  if (start <= 0) {
    if (find->length == 0) return 0;
    start = 1;
  }
  if (start > s->length) return 0;
  if (find->length == 0) return start;
  return static_cast<int32_t>(search(s, find, start - 1) + 1);
}

int32_t str_instr_rev(int32_t start, str_desc* s, str_desc* find, bool start_given) {
  if (find->length > s->length || s->length == 0) return 0;
  const int32_t last = s->length - find->length + 1;  // last possible 1-based position
  if (!start_given || start > last) start = last;
  if (start < 1) return 0;
  for (int32_t i = start; i >= 1; --i)
    if (std::memcmp(s->chars + i - 1, find->chars, static_cast<size_t>(find->length)) == 0)
      return i;
  return 0;
}

void str_mid_assign(str_desc* dest, int32_t start, int32_t n, bool n_given, str_desc* src) {
  if (g_error.error_pending != 0 || dest == empty_string || dest->is_readonly) return;
  int64_t count = n_given ? n : src->length;
  int64_t skip = 0;
  if (start <= 0) {
    skip = 1 - static_cast<int64_t>(start);
    count -= skip;
    start = 1;
  }
  count = std::min({count, static_cast<int64_t>(dest->length) - start + 1,
                    static_cast<int64_t>(src->length) - skip});
  if (count <= 0 || start > dest->length) return;
  std::memmove(dest->chars + start - 1, src->chars + skip, static_cast<size_t>(count));
}

namespace {

// LSET and RSET: src placed left or right in dest's fixed length, the rest
// filled with spaces; the first bytes of a longer src are kept.
void justify(str_desc* dest, str_desc* src, bool right) {
  if (g_error.error_pending != 0 || dest->is_readonly) return;
  const int32_t n = std::min(src->length, dest->length);
  const int32_t pad = dest->length - n;
  uint8_t* at = right ? dest->chars + pad : dest->chars;
  if (n > 0) std::memmove(at, src->chars, static_cast<size_t>(n));
  if (pad > 0) std::memset(right ? dest->chars : dest->chars + n, ' ', static_cast<size_t>(pad));
  release_if_temp(src);
}

}  // namespace

void str_lset(str_desc* dest, str_desc* src) { justify(dest, src, false); }
void str_rset(str_desc* dest, str_desc* src) { justify(dest, src, true); }
