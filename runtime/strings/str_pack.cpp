// Numbers packed into strings of their own size and read back.
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"

namespace {

// pack copies the raw bytes of x into a new temporary of exactly sizeof(T) bytes, so MKL$ gives
// four. unpack reads back only the first sizeof(T) bytes, so any longer tail is ignored.
template <class T>
str_desc* pack(T x) {
  str_desc* t = str_new(sizeof(T), true);
  std::memcpy(t->chars, &x, sizeof(T));
  return t;
}

template <class T>
T unpack(str_desc* s) {
  T x{};
  if (s->length < static_cast<int32_t>(sizeof(T)))
    raise_error(5);
  else
    std::memcpy(&x, s->chars, sizeof(T));
  // A temporary argument is released even after error 5, and after the copy, so its characters are
  // still valid while being read.
  if (s->is_temp) str_free(s);
  return x;
}

}  // namespace

str_desc* str_mki(int16_t x) { return pack(x); }
str_desc* str_mkl(int32_t x) { return pack(x); }
str_desc* str_mkint64(int64_t x) { return pack(x); }
str_desc* str_mks(float x) { return pack(x); }
str_desc* str_mkd(double x) { return pack(x); }
int16_t str_cvi(str_desc* s) { return unpack<int16_t>(s); }
int32_t str_cvl(str_desc* s) { return unpack<int32_t>(s); }
int64_t str_cvint64(str_desc* s) { return unpack<int64_t>(s); }
float str_cvs(str_desc* s) { return unpack<float>(s); }
double str_cvd(str_desc* s) { return unpack<double>(s); }
