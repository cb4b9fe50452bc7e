/*
 * Reads the number with strtold_l against a "C" locale.
 */
#include "platform/plat_number.h"

#include <clocale>
#include <cstdlib>

long double plat_strtold_c(const char* text) {
  // Made once, on the first call, then reused.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtold_l(text, nullptr, c_locale);
}
