/*
 * Makes any byte text fit to show on a terminal. diagnostic_printable walks the text, asking
 * shown_character how long the valid, non-control UTF-8 character at the cursor is. It copies such
 * characters whole, writes every other byte as \xNN, and stops once the output reaches
 * diagnostic_line_limit bytes.
 */
#include "base/printable.h"

#include <algorithm>
#include <cstdint>

namespace {

// The length of the UTF-8 character at text[i] that a terminal shows as a
// character (not a control): 0 when there is none.
size_t shown_character(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  // Continuation bytes, C0, C1 and F5 to FF never start a character: C0 and C1 could only begin
  // overlong forms, and F5 up would be past U+10FFFF.
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // C2 80 to C2 9F are U+0080 to U+009F; C2 85, for example, comes out as \xC2\x85, each byte
  // escaped on its own.
  if (lead == 0xC2 && byte(i + 1) < 0xA0) return 0;   // C1 controls
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
  if (lead == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogates
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;   // overlong
  if (lead == 0xF4 && byte(i + 1) >= 0x90) return 0;  // past U+10FFFF
  return length;
}

}  // namespace

std::string diagnostic_printable(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), diagnostic_line_limit) + 8);
  size_t i = 0;
  // The limit counts output bytes, and an escape takes four of them, so the last step may pass
  // 1000 by up to four bytes; the +8 in the reserve leaves room for that.
  while (i < text.size() && out.size() < diagnostic_line_limit) {
    const size_t length = shown_character(text, i);
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      static const char digits[] = "0123456789ABCDEF";
      const uint8_t b = static_cast<uint8_t>(text[i++]);
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  // The dots appear only when input was left unread; a text that ends exactly at the cut gets
  // none.
  if (i < text.size()) out += "...";
  return out;
}
