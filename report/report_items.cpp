#include "report/report_items.h"

namespace {

constexpr char end_marker = 26;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }

// The next byte, as the merge's reader takes it: -1 at the end of the text,
// and at byte 26, which stays unread and marks the input ended.
int next_byte(report_items& items) {
  if (items.at >= items.end) {
    if (items.end < items.text.size()) items.past_end = true;
    return -1;
  }
  return static_cast<unsigned char>(items.text[items.at++]);
}

// After a line end byte: its partner (CR after LF or LF after CR) is taken
// too. The byte after them is looked at and left, so a byte 26 right after
// a line end ends the input there.
void skip_line_end(report_items& items, int terminator) {
  int c = next_byte(items);
  if (c < 0) return;
  if ((terminator == '\n' && c == '\r') || (terminator == '\r' && c == '\n')) {
    c = next_byte(items);
    if (c < 0) return;
  }
  --items.at;
}

}  // namespace

report_items report_items_over(std::string_view text) {
  const size_t marker = text.find(end_marker);
  // Opening a file that starts with byte 26 ends its input at once.
  return report_items{text, 0, marker == std::string_view::npos ? text.size() : marker,
                      marker == 0};
}

bool report_next_item(report_items& items, std::string& item) {
  item.clear();
  int c = next_byte(items);
  while (is_blank(c)) c = next_byte(items);
  if (c < 0) return false;

  const bool quoted = c == '"';
  if (quoted) c = next_byte(items);
  while (c >= 0 && !(quoted ? c == '"' : (c == ',' || is_line_end(c)))) {
    item += static_cast<char>(c);
    c = next_byte(items);
  }
  if (!quoted)
    while (!item.empty() && is_blank(item.back())) item.pop_back();

  // The delimiter; after a closing quote everything up to it is dropped.
  if (quoted && c == '"') c = next_byte(items);
  while (c >= 0 && c != ',') {
    if (is_line_end(c)) {
      skip_line_end(items, c);
      break;
    }
    c = next_byte(items);
  }
  return true;
}

bool report_items_at_end(const report_items& items) {
  return items.past_end || items.at >= items.text.size();
}

std::string report_trim_spaces(std::string_view s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}
