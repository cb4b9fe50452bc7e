// The value of a Y (or X) text, read as the merge reads it with VAL.
#pragma once
#include <string_view>

// The value the merge's VAL gives `text`, through the same scan
// (runtime/strings/str_scan.h): equal texts give equal values in the merge
// and the report, &H10 and 1E-4940 included. A radix literal beyond 64
// bits, where VAL raises Overflow, gives 0.
long double report_value(std::string_view text);
