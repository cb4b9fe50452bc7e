/*
 * Corrects a section's curve rows and worst-case rows by the correction files' dB, and builds the
 * page's text naming those corrections. Coverage of the section's X range is checked before any
 * row is touched, so a refusal leaves the section unchanged. One lambda then adjusts every curve
 * row and every output row.
 */
#include "report/report_correct.h"

#include "report/report_files.h"
#include "report/report_text.h"

bool report_correct_section(report_section& s, const std::vector<curve_correction>& files,
                            double offset_db, std::string& error) {
  // A section that already carries a note, or has no worst-case rows, is left alone and counts as
  // success.
  if (!s.note.empty() || s.output.empty()) return true;
  long double low = 0, high = 0;
  report_x_range(s, low, high);
  const size_t uncovered =
      curve_correction_uncovered(files, static_cast<double>(low), static_cast<double>(high));
  // curve_correction_uncovered returns files.size() when every file covers low to high; any
  // smaller index is the first file that does not.
  if (uncovered < files.size()) {
    error = curve_correction_refusal(files[uncovered], static_cast<double>(low),
                                     static_cast<double>(high));
    return false;
  }
  auto correct = [&](report_row& row) {
    double db = 0;
    curve_correction_at(files, static_cast<double>(row.x_value), db);
    if (row.y.empty()) return 0.0L;  // a curve that takes no part at this X
    row.y_value += db + offset_db;
    row.y = report_short(row.y_value);
    return static_cast<long double>(db + offset_db);
  };
  for (auto& curve : s.curves)
    for (report_row& row : curve) correct(row);
  s.corrections.clear();
  // Each output row pushes the dB it received, so corrections stays index-aligned with output; the
  // results for curve rows are dropped.
  for (report_row& row : s.output) s.corrections.push_back(correct(row));
  return true;
}

std::string report_corrections_text(const std::vector<curve_correction>& files, bool to_dbuv,
                                    const std::string& unit) {
  // With --to-dbuv alone the text is only the dBµV line plus the unit. A file with sign -1, path
  // "a/cable.csv" and name "Cable" adds "− cable.csv (Cable)".
  if (files.empty() && !to_dbuv) return {};
  std::string text;
  if (to_dbuv) text = "readings in dBm + 107 dB = dB\u00b5V (50 \u03a9)";
  for (const curve_correction& c : files) {
    if (!text.empty()) text += "; ";
    text += (c.sign > 0 ? "+ " : "\u2212 ") + report_base_name(c.path);
    if (!c.name.empty()) text += " (" + c.name + ")";
    if (!c.y_unit.empty()) text += " in " + c.y_unit;
  }
  if (!unit.empty()) text += "; corrected levels in " + unit;
  return text;
}
