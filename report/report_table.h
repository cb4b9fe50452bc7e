// The final table of a judged section: the rows a lab's report lists with
// their reading, correction, level, limit, margin, detector and the curve
// (position) that gave them: the page's peak table shows them
// (report_html) and, with --table, a CSV file.
#pragma once
#include <string>
#include <vector>

#include "report/report_section.h"

struct report_table_row {
  int row = 0;                 // row of the worst case, from 0
  long double reading = 0;     // the level before corrections
  long double correction = 0;  // the dB the corrections added (0 without)
  long double level = 0;       // the corrected level, as judged
  long double limit = 0;
  long double margin = 0;  // limit minus level; below 0 is over
};

// How the peak table writes a frequency: in the engineering unit of the
// middle of the section's span (Hz, kHz, MHz or GHz; the ticks of its
// plot use the same units) with the decimals its row step needs, so that
// 4717500 Hz on a 7.5 kHz grid reads 4.7175 MHz. Where X is in no
// frequency unit its own unit stays ("" without one).
struct report_frequency_format {
  long double scale = 1;  // X in the column's unit is X times scale
  int decimals = 0;
  std::string unit;  // the column's unit: "MHz", or X's own ("" when none)
};

// The format for the worst case `rows` (X not falling) in `x_unit`.
report_frequency_format report_frequency_format_of(const std::vector<report_row>& rows,
                                                   const std::string& x_unit);
std::string report_frequency_text(const report_frequency_format& format, long double x);

// The section's peaks and its row of worst margin (always, peak or not),
// each once, smallest margin first (ties in row order). The section must
// have been judged (margins set).
std::vector<report_table_row> report_final_rows(const report_section& section);

// The CSV's first line, and the rows of one section under `group` and `limit`.
std::string report_csv_header();
std::string report_csv_rows(const report_section& section, const std::string& group,
                            const std::string& limit, const std::string& detector);
