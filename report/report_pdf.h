// The page printed to PDF by a headless browser (Chromium on Linux,
// Microsoft Edge or Google Chrome on Windows: platform/plat_browser.h),
// beside the HTML.
#pragma once
#include <string>

enum report_pdf_code {
  report_pdf_ok = 0,
  report_pdf_no_browser = -1,  // none of the system's browsers was found
  report_pdf_failed = -2,      // it ran but wrote no PDF; `error` says what it said
  report_pdf_timed_out = -3,   // stopped at the time limit
};

// The time limit of one print, in seconds.
constexpr int report_pdf_timeout_s = 300;

// Prints the page at `html_path` (the print style sheet applies: A4 or
// Letter, one group per page) to `pdf_path`, which is replaced whole or
// left as it was, with the first of the system's browsers that is found;
// `browser` is its name (for the line that says what went wrong).
report_pdf_code report_print_pdf(const std::string& html_path, const std::string& pdf_path,
                                 std::string& browser, std::string& error);

// A file: URI of an absolute path ("/a b" -> "file:///a%20b", "C:/x" or
// "C:\x" -> "file:///C:/x"), every byte outside the unreserved set and
// "/" percent-encoded (a backslash too, in a path without a drive).
std::string report_file_uri(const std::string& absolute_path);
