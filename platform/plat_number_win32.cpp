#include "platform/plat_number.h"

#include <cstdlib>

// MinGW-w64's own strtold (its C99 layer, not the system C library's) reads
// into the 80-bit long double and ignores the locale's decimal separator,
// so it is the "C" locale's conversion.
long double plat_strtold_c(const char* text) { return __mingw_strtold(text, nullptr); }
