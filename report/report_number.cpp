#include "report/report_number.h"

#include <charconv>
#include <limits>
#include <string>

long double report_value(std::string_view text) {
  // Collects the number in the plain form "-ddd.dddEddd" and converts it.
  enum class state { start, integer, fraction, exponent_mark, exponent_digits };
  state at = state::start;
  std::string mantissa;
  std::string exponent;
  bool negative = false;
  bool any_digit = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (c == '+' || c == '-') {
      if (at == state::start) {
        at = state::integer;
        negative = c == '-';
      } else if (at == state::exponent_mark) {
        at = state::exponent_digits;
        exponent += c;
      } else {
        break;
      }
    } else if (c == '.') {
      if (at != state::start && at != state::integer) break;
      at = state::fraction;
      mantissa += '.';
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      if (at == state::exponent_mark || at == state::exponent_digits) break;
      at = state::exponent_mark;
    } else if (c >= '0' && c <= '9') {
      if (at == state::start) at = state::integer;
      if (at == state::exponent_mark) at = state::exponent_digits;
      if (at == state::exponent_digits) {
        if (exponent.size() < 19) exponent += c;  // beyond this the value is 0 or infinite anyway
      } else {
        mantissa += c;
        any_digit = true;
      }
    } else {
      break;
    }
  }
  if (!any_digit) return 0;
  std::string plain = mantissa;
  if (!exponent.empty() && exponent != "+" && exponent != "-") plain += "E" + exponent;
  long double value = 0;
  auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Out of range: the nearest of 0 and the largest magnitudes, as strtold gives.
    bool tiny = !exponent.empty() && exponent[0] == '-';
    value = tiny ? 0.0L : std::numeric_limits<long double>::infinity();
  }
  return negative ? -value : value;
}
