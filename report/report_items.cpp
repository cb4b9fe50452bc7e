#include "report/report_items.h"

namespace {

constexpr char end_marker = 26;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// After a line end byte: its partner (CR after LF or LF after CR) is taken too.
void skip_line_end(report_items& items, char terminator, size_t end) {
  if (items.at >= end) return;
  char c = items.text[items.at];
  if ((terminator == '\n' && c == '\r') || (terminator == '\r' && c == '\n')) ++items.at;
}

}  // namespace

report_items report_items_over(std::string_view text) {
  const size_t marker = text.find(end_marker);
  return report_items{text, 0, marker == std::string_view::npos ? text.size() : marker};
}

bool report_next_item(report_items& items, std::string& item) {
  item.clear();
  const size_t end = items.end;
  while (items.at < end && is_blank(items.text[items.at])) ++items.at;
  if (items.at >= end) return false;

  const bool quoted = items.text[items.at] == '"';
  if (quoted) ++items.at;
  while (items.at < end) {
    char c = items.text[items.at];
    if (quoted ? c == '"' : (c == ',' || is_line_end(c))) break;
    item += c;
    ++items.at;
  }
  if (!quoted)
    while (!item.empty() && is_blank(item.back())) item.pop_back();

  // The delimiter; after a closing quote everything up to it is dropped.
  if (quoted && items.at < end) ++items.at;
  while (items.at < end) {
    char c = items.text[items.at++];
    if (c == ',') break;
    if (is_line_end(c)) {
      skip_line_end(items, c, end);
      break;
    }
  }
  return true;
}

bool report_items_at_end(const report_items& items) { return items.at >= items.end; }

std::string report_trim_spaces(std::string_view s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}
