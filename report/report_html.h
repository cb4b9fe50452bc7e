// The report page: one HTML file that stands alone (inline style and SVG,
// no scripts, nothing fetched).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "report/report_section.h"

struct report_page {
  std::string list_name;   // the list file, as named on the command line
  std::string limit_name;  // the limit file; "" without a limit
  std::vector<report_section> sections;
  std::vector<std::string> plots;  // per section: its SVG, "" when it has a note
};

// Text for HTML: & < > " ' as references, and valid UTF-8.
std::string report_escape(std::string_view text);

// The whole page: the summary table, then one section per group.
std::string report_html(const report_page& page);
