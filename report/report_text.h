// Numbers as the report prints them.
#pragma once
#include <string>

// A count with thousands separated by commas: 1801 -> "1,801".
std::string report_count(long n);
// A value in its shortest plain form, up to 10 significant digits: "200", "0.5".
std::string report_short(long double value);
// A value with `decimals` digits after the point: (3.14159, 2) -> "3.14".
std::string report_fixed(long double value, int decimals);
// The text as valid UTF-8: each byte that is not part of a well-formed
// sequence becomes U+FFFD, and control characters become spaces.
std::string report_clean_text(const std::string& text);
