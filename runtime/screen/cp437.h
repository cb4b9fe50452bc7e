// Code page 437, the character set of the text screen, as Unicode: for the
// front ends that show the screen's characters as text.
#pragma once
#include <cstdint>
#include <string>

// The Unicode character a screen byte shows (0 shows as a space; the
// control bytes show their glyphs).
char32_t cp437_to_unicode(uint8_t byte);
// The screen byte for a Unicode character; false when the code page has none.
bool cp437_from_unicode(char32_t c, uint8_t& byte);
// Appends the UTF-8 form of the character a screen byte shows.
void cp437_append_utf8(std::string& out, uint8_t byte);
