// The report page: one HTML file that stands alone (inline style and SVG,
// no scripts, nothing fetched).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "report/report_section.h"

// Text for HTML: & < > " ' as references, and valid UTF-8.
std::string report_escape(std::string_view text);

// The page is made in pieces, so that it is written as the groups are
// read: report_html_start, one report_html_summary_row per group,
// report_html_summary_end, then each group's section (report_html_section
// gives the text before and after its plot), and report_html_end.
// `limit_file` is "" without a limit; `limit_name` is what the limit is
// called (its file name unless it names itself); the units are "" when
// not known.
// The run, as the page's header block records it.
struct report_run_record {
  std::string made;                      // date and time of the run (UTC)
  std::string version;                   // wcmerge's
  std::string command_line;              // as typed, quoted where a shell would need it
  std::vector<report_input_file> files;  // the list, and the limit when given
  std::string corrections;               // the line on the corrections; "" without
  std::vector<std::string> remarks;      // lines on how the limits judge ("pre-scan: ...")
  std::string title;                     // --title; "" for "Worst case of <list>"
  std::vector<std::pair<std::string, std::string>> info;  // --info's key: value lines
  std::string paper;  // the printed page's size ("A4", "letter"); "" to leave it to the browser
};

std::string report_html_start(const std::string& list_name, const std::string& limit_file,
                              const std::string& limit_name, const std::string& x_unit,
                              const std::string& y_unit, const report_run_record& record);

// A table of files read: role, path, size, modification time, SHA-256;
// with a shown section, also the rows each curve supplied to the worst case.
std::string report_html_files(const std::vector<report_input_file>& files,
                              const std::string& caption, const report_section* shown = nullptr);
std::string report_html_summary_row(const report_section& section, bool with_limit);
// Groups counted by verdict, for the line under the summary.
struct report_tally {
  int pass = 0;
  int fail = 0;
  int incomplete = 0;
  int no_limit = 0;
  int not_shown = 0;
};
void report_tally_add(report_tally& tally, report_verdict verdict);
std::string report_html_summary_end(const report_tally& tally, bool with_limit);
// The section of group `index` (from 0): `before` runs up to the place of
// its plot, `after` from there on. A section with a note has no plot.
// The units of a section's peak table; "" where not known.
struct report_table_units {
  std::string x;        // of X as read (Hz, kHz, MHz, GHz or another)
  std::string level;    // of the levels judged, and of the limit
  std::string reading;  // of the readings before corrections
};
void report_html_section(const report_section& section, size_t index, bool with_limit,
                         const report_table_units& units, std::string& before, std::string& after);
std::string report_html_end();
