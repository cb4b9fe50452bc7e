// The page printed to PDF by a headless Chromium, beside the HTML.
#pragma once
#include <string>

enum report_pdf_code {
  report_pdf_ok = 0,
  report_pdf_no_chromium = -1,  // no Chromium on the PATH
  report_pdf_failed = -2,       // it ran but wrote no PDF; `error` says what it said
  report_pdf_timed_out = -3,    // stopped at the time limit
};

// The time limit of one print, in seconds.
constexpr int report_pdf_timeout_s = 300;

// Prints the page at `html_path` (the print style sheet applies: A4 or
// Letter, one group per page) to `pdf_path`, which is replaced whole or
// left as it was. Tries "chromium", then "chromium-browser".
report_pdf_code report_print_pdf(const std::string& html_path, const std::string& pdf_path,
                                 std::string& error);
