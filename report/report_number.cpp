/*
 * Gives a text the value the merge's VAL scan gives it, and ignores the scan's overflow flag.
 */
#include "report/report_number.h"

#include <cstdint>

#include "runtime/strings/str_scan.h"

long double report_value(std::string_view text) {
  bool overflow = false;
  return str_val_scan(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int64_t>(text.size()), overflow);
}
