// String functions and comparisons. Operations consume temporary arguments
// and never change permanent ones; results that are new strings are
// temporaries. Truth values are -1 and 0.
#pragma once
#include <cstdint>

#include "runtime/strings/str_desc.h"

str_desc* str_concat(str_desc* a, str_desc* b);
str_desc* str_left(str_desc* s, int32_t n);
str_desc* str_right(str_desc* s, int32_t n);
str_desc* str_mid(str_desc* s, int32_t start, int32_t n, bool n_given);
namespace strings_internal {
str_desc* cut_leading_blanks(str_desc* s);
str_desc* cut_trailing_blanks(str_desc* s);
}  // namespace strings_internal
// LTRIM$ and RTRIM$. A string with no blank to take off is the result
// itself, found without a call (every field of a merged row is trimmed).
inline str_desc* str_ltrim(str_desc* s) {
  return s->length > 0 && s->chars[0] == ' ' ? strings_internal::cut_leading_blanks(s) : s;
}
inline str_desc* str_rtrim(str_desc* s) {
  return s->length > 0 && s->chars[s->length - 1] == ' ' ? strings_internal::cut_trailing_blanks(s)
                                                         : s;
}
str_desc* str_trim(str_desc* s);
str_desc* str_ucase(str_desc* s);
str_desc* str_lcase(str_desc* s);
str_desc* str_chr(int32_t n);
int32_t str_asc(str_desc* s, int32_t pos = 1);
str_desc* str_space(int32_t n);
str_desc* str_string(int32_t n, int32_t code);
int32_t str_instr(int32_t start, str_desc* s, str_desc* find, bool start_given);
int32_t str_instr_rev(int32_t start, str_desc* s, str_desc* find, bool start_given);
void str_mid_assign(str_desc* dest, int32_t start, int32_t n, bool n_given, str_desc* src);
void str_lset(str_desc* dest, str_desc* src);
void str_rset(str_desc* dest, str_desc* src);
inline int32_t str_len(const str_desc* s) { return s->length; }

int32_t str_equal(const str_desc* a, const str_desc* b);
int32_t str_not_equal(const str_desc* a, const str_desc* b);
int32_t str_less(const str_desc* a, const str_desc* b);
int32_t str_greater(const str_desc* a, const str_desc* b);
int32_t str_less_equal(const str_desc* a, const str_desc* b);
int32_t str_greater_equal(const str_desc* a, const str_desc* b);
int32_t str_compare(const str_desc* a, const str_desc* b);
int32_t str_compare_nocase(const str_desc* a, const str_desc* b);

// Packing numbers into strings of their size (MKI$, MKL$, MKS$, MKD$ and the
// 64-bit form) and back (CVI, CVL, CVS, CVD); unpacking from a string
// shorter than the value raises error 5 and gives 0. Arguments are consumed
// like those of the other functions.
str_desc* str_mki(int16_t x);
str_desc* str_mkl(int32_t x);
str_desc* str_mkint64(int64_t x);
str_desc* str_mks(float x);
str_desc* str_mkd(double x);
int16_t str_cvi(str_desc* s);
int32_t str_cvl(str_desc* s);
int64_t str_cvint64(str_desc* s);
float str_cvs(str_desc* s);
double str_cvd(str_desc* s);
