// Number conversion that the user's locale never changes.
#pragma once

// Converts decimal text to the nearest long double (ties to even) with the
// conventions of the "C" locale, whatever locale the process runs in.
long double plat_strtold_c(const char* text);
