/*
 * Formats values for the report: counts grouped by commas, fixed and shortest decimals through
 * snprintf, and text made valid UTF-8 by copying each well-formed sequence whole and replacing the
 * rest.
 */
#include "report/report_text.h"

#include <cstdio>

std::string report_count(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it, so "1801" gets
    // one before its "8": "1,801".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string report_fixed(long double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lf", decimals, value);
  std::string out = text;
  // A text made only of '-', '0' and '.' is a zero after rounding; -0.001 at 2 decimals prints
  // "-0.00" and becomes "0.00".
  if (out.find_first_not_of("-0.") == std::string::npos && out[0] == '-')
    out.erase(0, 1);  // no "-0.00"
  return out;
}

std::string report_clean_text(const std::string& text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    // Length and the smallest code point of a sequence led by c.
    size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // Lead bytes 0xf5 and above fall into the three-byte branch of the line before and are turned
    // away here.
    if (c >= 0xf5) length = 0;
    bool good = length > 0 && i + length <= n;
    unsigned code = good ? (c & (0x7f >> length)) : 0;
    for (size_t k = 1; good && k < length; ++k) {
      good = (p[i + k] & 0xc0) == 0x80;
      code = code << 6 | (p[i + k] & 0x3f);
    }
    static const unsigned smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (good && (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)))
      good = false;
    if (good) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xef\xbf\xbd";
      // Only the lead byte is skipped, and the bytes after it are read again, so each stray
      // continuation byte gets its own replacement.
      ++i;
    }
  }
  return out;
}

std::string report_short(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10Lg", value);
  return text;
}
