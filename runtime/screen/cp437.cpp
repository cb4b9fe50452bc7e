/*
 * Converts between the text screen's one-byte characters and Unicode. cp437_to_unicode is the
 * single forward mapping: two constant tables cover bytes 0-31 and 128-255, byte 127 is
 * special-cased, and the rest is ASCII. Every other function builds on it. The reverse lookup
 * scans it byte by byte. The UTF-8 reader next_utf8 validates each sequence before cp437_from_utf8
 * maps the code point back. No state is shared beyond the read-only tables.
 */
#include "runtime/screen/cp437.h"

#include <utility>

namespace {

// Bytes 0-31 and 127 show glyphs; 32-126 are ASCII.
constexpr char16_t low_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char16_t high_glyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
  if (byte < 32) return low_glyphs[byte];
  if (byte == 127) return 0x2302;
  if (byte < 128) return byte;
  return high_glyphs[byte - 128];
}

bool cp437_from_unicode(char32_t c, uint8_t& byte) {
  if (c >= 32 && c < 127) {
    byte = static_cast<uint8_t>(c);
    return true;
  }
  // The scan starts at byte 1 because byte 0 shows the same space that the ASCII branch already
  // returns. No byte maps to a code point below 32 or to 127, so those inputs return false. A code
  // point such as 0x2302 is found at byte 127 after up to 255 calls.
  for (int b = 1; b < 256; ++b) {
    if (cp437_to_unicode(static_cast<uint8_t>(b)) == c) {
      byte = static_cast<uint8_t>(b);
      return true;
    }
  }
  return false;
}

void cp437_append_utf8(std::string& out, uint8_t byte) {
  const char32_t c = cp437_to_unicode(byte);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// Decodes the UTF-8 character at text[i] into c and moves i past it; false
// for a malformed or cut-short sequence, an overlong form, a surrogate or a
// code point past U+10FFFF.
bool next_utf8(std::string_view text, size_t& i, char32_t& c) {
  const uint8_t lead = static_cast<uint8_t>(text[i]);
  size_t follow = 0;
  if (lead < 0x80) {
    c = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3;
    c = lead & 0x07;
  } else {
    return false;
  }
  // The last continuation byte sits at i + follow, so it must be below size. With a lone "\xC3", i
  // = 0 and follow = 1 give 1 >= 1, and the check fails.
  if (i + follow >= text.size() && follow > 0) return false;  // cut short
  for (size_t k = 1; k <= follow; ++k) {
    const uint8_t b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // Two-byte overlongs are already excluded by the 0xC2 lead floor. This check rejects three-byte
  // overlongs, four-byte forms outside 0x10000-0x10FFFF and the surrogates that an ED lead can
  // produce.
  if ((follow == 2 && c < 0x800) || (follow == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return false;
  i += follow + 1;
  return true;
}

}  // namespace

bool cp437_is_utf8(std::string_view text) {
  char32_t c = 0;
  for (size_t i = 0; i < text.size();)
    if (!next_utf8(text, i, c)) return false;
  return true;
}

bool cp437_from_utf8(std::string_view text, std::string& screen) {
  std::string out;
  out.reserve(text.size());
  char32_t c = 0;
  for (size_t i = 0; i < text.size();) {
    if (!next_utf8(text, i, c)) return false;
    uint8_t byte = 0;
    // Code points below 0x80 are taken directly, because cp437_from_unicode rejects 0-31 and 127.
    if (c < 0x80)
      byte = static_cast<uint8_t>(c);  // control bytes too: they stay what they are
    else if (!cp437_from_unicode(c, byte))
      return false;
    out += static_cast<char>(byte);
  }
  // `screen` is written only after every character has converted, so a failure leaves it as it
  // was.
  screen = std::move(out);
  return true;
}

std::string cp437_text_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // Bytes below 0x80, control bytes and 127 included, are copied raw here, unlike
    // cp437_append_utf8, which would turn them into their glyphs.
    if (byte < 0x80)
      out += c;
    else
      cp437_append_utf8(out, byte);
  }
  return out;
}
