// The value of a Y (or X) text, read as the merge reads it with VAL.
#pragma once
#include <string_view>

// The leading decimal number of `text` as an extended value: blanks are
// skipped anywhere, an optional sign, digits with an optional point, an
// optional exponent marked E or D. The scan stops at the first byte that
// cannot continue the number; no number gives 0. Converted with correct
// rounding, whatever the user's locale, so equal texts of the merge and
// the report give equal values. Radix texts (&H...) are not numbers here.
long double report_value(std::string_view text);
