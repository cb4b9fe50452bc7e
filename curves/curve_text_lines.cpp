/*
 * Splits hand-written text into numbered lines with blanks and tabs trimmed, and hands each line
 * to a callback that can stop the walk.
 */
#include "curves/curve_text_lines.h"

std::string_view curve_trim_blanks(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool curve_text_lines(std::string_view text,
                      const std::function<bool(long line_number, std::string_view line)>& fn) {
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  long line_number = 0;
  size_t start = 0;
  // When the text ends in a line break, no empty last line is reported, because the loop stops
  // once start reaches the end.
  while (start < text.size()) {
    const size_t cut = text.find_first_of("\r\n", start);
    const std::string_view line =
        text.substr(start, cut == std::string_view::npos ? cut : cut - start);
    start = cut == std::string_view::npos ? text.size() : cut + 1;
    // A CR directly followed by LF is one line end, so "a\r\nb" gives two lines and not an empty
    // one between them.
    if (cut != std::string_view::npos && text[cut] == '\r' && start < text.size() &&
        text[start] == '\n')
      ++start;
    if (!fn(++line_number, curve_trim_blanks(line))) return false;
  }
  return true;
}
