// Code page 437, the character set of the text screen, as Unicode: for the
// front ends that show the screen's characters as text, and for file names
// typed on the screen, which this system keeps in UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character a screen byte shows (0 shows as a space; the
// control bytes show their glyphs).
char32_t cp437_to_unicode(uint8_t byte);
// The screen byte for a Unicode character; false when the code page has none.
bool cp437_from_unicode(char32_t c, uint8_t& byte);
// Appends the UTF-8 form of the character a screen byte shows.
void cp437_append_utf8(std::string& out, uint8_t byte);
// True when `text` is well-formed UTF-8 (ASCII included).
bool cp437_is_utf8(std::string_view text);
// UTF-8 text in the screen's characters; false (and `screen` unchanged) when
// the text is not UTF-8 or has a character the code page lacks.
bool cp437_from_utf8(std::string_view text, std::string& screen);
// Text in the screen's characters as UTF-8: bytes 128-255 become the
// characters they show; bytes below 128 stay as they are.
std::string cp437_text_to_utf8(std::string_view text);
