/*
 * Reads a cell's text as a double and writes doubles back as text. envelope_scan_number parses the
 * text in place where it has no decimal comma and no shift. Otherwise it copies the text into a
 * stack buffer, with ',' as '.', and moves the point by `decades` powers of ten through the
 * exponent, so the shift is made by the parse and not by a multiplication.
 */
#include "envelope/envelope_number.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Longest cell text taken as a number; longer cells are not numbers. Keeps
// the rewrite below on the stack.
constexpr size_t longest_number = 80;

envelope_scan whole(const char* first, const char* last, double& value) {
  if (first != last && *first == '+') {
    ++first;
    // std::from_chars takes no '+' sign, so one is skipped here; "+-1" and "++1" stay refused.
    if (first != last && (*first == '-' || *first == '+')) return envelope_scan::not_number;
  }
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || end != last || first == last) return envelope_scan::not_number;
  if (std::isnan(value)) return envelope_scan::nan;
  return envelope_scan::ok;
}

}  // namespace

envelope_scan envelope_scan_number(std::string_view text, bool decimal_comma, int decades,
                                   double& value) {
  const bool has_comma = decimal_comma && text.find(',') != std::string_view::npos;
  if (!has_comma && decades == 0) return whole(text.data(), text.data() + text.size(), value);
  if (text.size() > longest_number) return envelope_scan::not_number;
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
  envelope_scan first = whole(buf, buf + n, value);
  // A refusal, a NaN or an infinity is returned unshifted.
  if (first != envelope_scan::ok || decades == 0 || !std::isfinite(value)) return first;
  long exponent = 0;
  if (exponent_at < n) {
    const char* e = buf + exponent_at + 1;
    if (e < buf + n && *e == '+') ++e;
    auto [end, ec] = std::from_chars(e, buf + n, exponent);
    if (ec != std::errc() || end != buf + n) return envelope_scan::not_number;
    n = exponent_at;
  }
  // Example: "2.5e3" with decades 3 becomes "2.5e6"; "1,5" with a decimal comma and decades 6
  // becomes "1.5e6", 1500000.
  buf[n++] = 'e';
  auto [end, ec] = std::to_chars(buf + n, buf + sizeof buf, exponent + decades);
  if (ec != std::errc()) return envelope_scan::not_number;
  return whole(buf, end, value);
}

size_t envelope_format(double value, char* out) {
  // to_chars without a precision writes the shortest text that reads back as the same double; 0 is
  // returned where that text does not fit in envelope_number_chars.
  auto [end, ec] = std::to_chars(out, out + envelope_number_chars, value);
  return ec == std::errc() ? static_cast<size_t>(end - out) : 0;
}
