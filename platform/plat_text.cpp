/*
 * Appends text with each bare LF turned into the given line end, copying it unchanged when that
 * line end is LF.
 */
#include "platform/plat_text.h"

void plat_text_append(std::string& out, std::string_view text, std::string_view line_end) {
  if (line_end == "\n") {
    out.append(text);
    return;
  }
  out.reserve(out.size() + text.size() + text.size() / 16);
  size_t from = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', from)) {
    // An LF at the text's first byte looks at the last byte of out, so a "\r\n" split across two
    // appends stays one line end.
    const bool has_cr = lf > 0 ? text[lf - 1] == '\r' : !out.empty() && out.back() == '\r';
    out.append(text.substr(from, lf - from));
    out.append(has_cr ? std::string_view("\n") : line_end);
    from = lf + 1;
  }
  out.append(text.substr(from));
}
