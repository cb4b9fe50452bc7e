// VAL: the scan of str_scan.cpp over a string's bytes; a radix literal
// beyond 64 bits raises error 6 (Overflow).
#include "runtime/control/error.h"
#include "runtime/strings/str_number.h"
#include "runtime/strings/str_scan.h"
#include "runtime/strings/str_store.h"

long double str_val(const str_desc* s) {
  bool overflow = false;
  const long double value = str_val_scan(s->chars, s->length, overflow);
  if (overflow) raise_error(6);
  return value;
}
