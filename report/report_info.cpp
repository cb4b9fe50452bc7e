#include "report/report_info.h"

namespace {

std::string_view trim_blanks(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool report_parse_info(std::string_view text,
                       std::vector<std::pair<std::string, std::string>>& info, std::string& error) {
  info.clear();
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  long line_number = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t cut = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, cut == std::string_view::npos ? cut : cut - start);
    start = cut == std::string_view::npos ? text.size() : cut + 1;
    if (cut != std::string_view::npos && text[cut] == '\r' && start < text.size() &&
        text[start] == '\n')
      ++start;
    ++line_number;
    line = trim_blanks(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || trim_blanks(line.substr(0, colon)).empty()) {
      error = "line " + std::to_string(line_number) + ": expected key: value";
      return false;
    }
    info.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                      std::string(trim_blanks(line.substr(colon + 1))));
  }
  return true;
}
