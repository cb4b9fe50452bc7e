/*
 * Parses an --info text into ordered key and value pairs for the report's test record table.
 */
#include "report/report_info.h"

#include "curves/curve_text_lines.h"

bool report_parse_info(std::string_view text,
                       std::vector<std::pair<std::string, std::string>>& info, std::string& error) {
  info.clear();
  // curve_text_lines hands over each line with its number and returns the result that this
  // function returns. A bad line makes the lambda set error and return false.
  return curve_text_lines(text, [&](long line_number, std::string_view line) {
    if (line.empty() || line[0] == '#') return true;
    const size_t colon = line.find(':');
    // The split is at the first colon, so "time: 10:30" gives key "time" and value "10:30".
    if (colon == std::string_view::npos || curve_trim_blanks(line.substr(0, colon)).empty()) {
      error = "line " + std::to_string(line_number) + ": expected key: value";
      return false;
    }
    info.emplace_back(std::string(curve_trim_blanks(line.substr(0, colon))),
                      std::string(curve_trim_blanks(line.substr(colon + 1))));
    return true;
  });
}
