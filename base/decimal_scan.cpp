#include "base/decimal_scan.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

// Longest cell text taken as a number; longer cells are not numbers. Keeps
// the rewrite below on the stack.
constexpr size_t longest_number = 80;

decimal_scan_result whole(const char* first, const char* last, double& value) {
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '-' || *first == '+')) return decimal_scan_result::not_number;
  }
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (end != last || first == last) return decimal_scan_result::not_number;
  if (ec == std::errc::result_out_of_range) return decimal_scan_result::out_of_range;
  if (ec != std::errc()) return decimal_scan_result::not_number;
  if (std::isnan(value)) return decimal_scan_result::nan;
  return decimal_scan_result::ok;
}

constexpr uint64_t exact_mantissa = uint64_t(1) << 53;

// The common case without from_chars: [sign] digits [point digits], at
// most 19 digits, the digits an exact integer and the scale an exact power
// of ten, so one multiplication or division rounds once, as from_chars
// would. False when the text is anything else (from_chars decides then).
bool quick(std::string_view text, bool decimal_comma, int decades, double& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t digits = 0;
  int count = 0, fraction = -1;  // fraction: digits after the point; -1 before it
  const char point = decimal_comma ? ',' : '.';
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (++count > 19) return false;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (fraction >= 0) ++fraction;
    } else if ((c == point || c == '.') && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (count == 0 || digits > exact_mantissa) return false;
  return decimal_scaled(digits, negative, decades - (fraction > 0 ? fraction : 0), value);
}

}  // namespace

decimal_scan_result decimal_scan(std::string_view text, bool decimal_comma, int decades,
                                 double& value) {
  if (quick(text, decimal_comma, decades, value)) return decimal_scan_result::ok;
  const bool has_comma = decimal_comma && text.find(',') != std::string_view::npos;
  if (!has_comma && decades == 0) return whole(text.data(), text.data() + text.size(), value);
  if (text.size() > longest_number) return decimal_scan_result::not_number;
  // The text again with '.' for ',' and, for a shift, the exponent raised.
  char buf[longest_number + 16];
  size_t n = 0;
  size_t exponent_at = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ',' && decimal_comma) c = '.';
    if ((c == 'e' || c == 'E') && exponent_at == text.size()) exponent_at = i;
    buf[n++] = c;
  }
  decimal_scan_result first = whole(buf, buf + n, value);
  if (first != decimal_scan_result::ok || decades == 0 || !std::isfinite(value)) return first;
  long exponent = 0;
  if (exponent_at < n) {
    const char* e = buf + exponent_at + 1;
    if (e < buf + n && *e == '+') ++e;
    auto [end, ec] = std::from_chars(e, buf + n, exponent);
    if (end != buf + n) return decimal_scan_result::not_number;
    if (ec == std::errc::result_out_of_range) return decimal_scan_result::out_of_range;
    if (ec != std::errc()) return decimal_scan_result::not_number;
    n = exponent_at;
  }
  buf[n++] = 'e';
  auto [end, ec] = std::to_chars(buf + n, buf + sizeof buf, exponent + decades);
  if (ec != std::errc()) return decimal_scan_result::not_number;
  return whole(buf, end, value);
}

size_t decimal_format(double value, char* out) {
  auto [end, ec] = std::to_chars(out, out + decimal_chars, value);
  return ec == std::errc() ? static_cast<size_t>(end - out) : 0;
}
