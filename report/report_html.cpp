/*
 * Builds one HTML report page as strings, in pieces the caller writes in order. report_html_start
 * opens the page and leaves the summary table open. report_html_summary_row adds one row per
 * group, and report_tally_add counts that group's verdict. report_html_summary_end closes the
 * table with the tallies and an overall result. report_html_section gives each group's text before
 * and after its plot, and report_html_end closes the page. Cell text goes through cell and
 * report_escape, and the style sheet below is embedded inline.
 */
#include "report/report_html.h"
#include "report/report_table.h"

#include "base/merge_rules.h"
#include "report/report_plot.h"
#include "report/report_text.h"

namespace {

// Put inside <style> by report_html_start. Its class names (n, hash, file, over, pass, fail,
// incomplete, unread, note, files, peaks) must match the classes the builders below emit. The
// print block starts each section on a new page and keeps figures, tables and notices from
// splitting.
const char* const style = R"(
body { font-family: sans-serif; margin: 24px; color: #222; max-width: 1000px; }
h1 { font-size: 22px; } h2 { font-size: 18px; margin-top: 36px; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 12px 0; }
th, td { border: 1px solid #bbb; padding: 3px 10px; text-align: left; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.hash { font-family: monospace; font-size: 11px; word-break: break-all; }
table.files tr.file td { border-bottom: none; } td.hash { border-top: none; }
caption { text-align: left; font-weight: bold; padding: 4px 0; }
tr.over td { background: #fbe3e3; }
.pass { color: #1a7f37; font-weight: bold; } .fail { color: #c62828; font-weight: bold; }
.incomplete { color: #b35900; font-weight: bold; }
.unread { border-left: 4px solid #b35900; background: #fff3e0; padding: 8px 12px; }
.note { border-left: 4px solid #e0a800; background: #fff8e1; padding: 8px 12px; }
figure { margin: 12px 0; } figure svg { width: 100%; height: auto; }
@page { margin: 12mm; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; color: #000; }
  h1 { font-size: 16pt; } h2 { font-size: 13pt; margin-top: 0; break-after: avoid; }
  section { break-before: page; }
  figure, table, p.unread, p.note { break-inside: avoid; }
  figure { margin: 4px 0; }
  table { margin: 6px 0; }
  caption { break-after: avoid; }
  th, td { font-size: 9pt; padding: 0 4px; border-color: #000; }
  td.hash { font-size: 8pt; }
  table.files td, table.peaks td { white-space: nowrap; }
  tr.over td { font-weight: bold; border-top: 2px solid #000; border-bottom: 2px solid #000; }
  .fail, .pass, .incomplete { color: #000; }
  .unread, .note { border-left-color: #000; }
}
)";

// Numbers get class n, which the style right-aligns with tabular figures so that digits line up
// down a column.
std::string cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + report_escape(text) + "</td>";
}

// closest.front() is read as the row of smallest margin, the same value the summary shows as worst
// margin. An empty closest list counts as not over.
bool over_limit(const report_section& s) {
  return !s.closest.empty() && s.closest.front().margin < 0;
}

// The sentence on rows the merge did not read; "" when it read them all.
std::string unread_text(const report_section& s) {
  // report_unread_range fills low and high with the X span left unread. It returns false when
  // nothing was left unread, which gives the empty result.
  long double low = 0, high = 0;
  if (!report_unread_range(s, low, high)) return {};
  std::string curves;
  // s.unread is indexed in step with s.group.curve_names, and curves with no unread rows are left
  // out. For example, curves A with 0 and B with 120 unread rows give "B (120 more)".
  for (size_t i = 0; i < s.unread.size(); ++i) {
    if (s.unread[i].rows == 0) continue;
    if (!curves.empty()) curves += ", ";
    curves += s.group.curve_names[i] + " (" + report_count(s.unread[i].rows) + " more)";
  }
  long double first = 0, last = 0;
  report_x_range(s, first, last);
  // An empty output name picks the explanation about the first curve's X values. Otherwise the
  // text cites merge_rows_per_curve as the number of rows read per curve.
  const std::string why = s.group.output_name.empty()
                              ? "the worst case is made on the first curve's X values, and these "
                                "curves go beyond them: "
                              : "the merge reads " + report_count(merge_rows_per_curve) +
                                    " rows of each curve, and these curves have more: ";
  return "Incomplete: " + why + curves + ". Evaluated: X " + report_short(first) + " to " +
         report_short(last) + ". Not evaluated: X " + report_short(low) + " to " +
         report_short(high) + ".";
}

// A column's title with its unit: "level (dBuV/m)".
std::string titled(const char* name, const std::string& unit) {
  // Only the unit is escaped, so name must be a literal free of markup characters. An empty unit
  // drops the parentheses.
  return "<th>" + std::string(name) + (unit.empty() ? "" : " (" + report_escape(unit) + ")") +
         "</th>";
}

// The peak table; with a limit it is the final table: the row of worst
// margin always in it, and with corrections the reading and the correction
// beside the level, with a detector the limit's. Frequencies in the unit
// of the span (report_frequency_format_of), levels in dB to 0.01.
std::string peaks(const report_section& s, bool with_limit, const report_table_units& units) {
  // Caption subject: one peak gives "The peak", and three give "The 3 peaks".
  const std::string the =
      s.peaks.size() == 1 ? "The peak" : "The " + std::to_string(s.peaks.size()) + " peaks";
  const bool corrected = with_limit && !s.corrections.empty();
  const bool detector = with_limit && !s.detector.empty();
  std::vector<report_table_row> rows;
  // With a limit, rows come from report_final_rows, which carry reading, correction, limit and
  // margin. Without one, each peak becomes a row that holds only its index into s.output.
  if (with_limit) {
    rows = report_final_rows(s);
  } else {
    for (const report_peak& p : s.peaks) rows.push_back(report_table_row{p.row});
  }
  const report_frequency_format frequency = report_frequency_format_of(s.output, units.x);
  // report_final_rows may add the smallest-margin row to the peaks. A list longer than s.peaks
  // shows that this happened, and the caption then says so.
  const bool worst_added = with_limit && rows.size() > s.peaks.size();
  std::string h =
      "<table class=\"peaks\">\n<caption>" +
      (with_limit ? the + " of the worst case closest to the limit" +
                        (worst_added ? ", after the row of smallest margin" : "") +
                        (corrected ? " (level = reading + correction; margin = limit minus level)"
                                   : " (margin = limit minus level)")
                  : the + " of the worst case, highest first") +
      "</caption>\n<tr>" + titled("frequency", frequency.unit);
  // The header cells must come in the same order and under the same conditions as the data cells
  // in the loop below, or columns shift.
  if (corrected) h += titled("reading", units.reading) + titled("correction", "dB");
  h += titled("level", units.level);
  if (with_limit) h += titled("limit", units.level) + titled("margin", "dB");
  if (detector) h += "<th>detector</th>";
  h += "<th>curve</th>";
  if (with_limit) h += "<th>status</th>";
  h += "</tr>\n";
  for (const report_table_row& t : rows) {
    // t.row indexes both s.output and s.worst.winner. The winner entry tells which curve supplied
    // that row of the worst case, and report_position names it.
    const report_row& row = s.output[t.row];
    // A negative margin marks the row with class over, which the style shades on screen and boxes
    // in bold when printed.
    const bool over = with_limit && t.margin < 0;
    h += over ? "<tr class=\"over\">" : "<tr>";
    h += cell(report_frequency_text(frequency, row.x_value), true);
    if (corrected)
      h += cell(report_fixed(t.reading, 2), true) + cell(report_fixed(t.correction, 2), true);
    h += cell(report_fixed(row.y_value, 2), true);
    if (with_limit)
      h += cell(report_fixed(t.limit, 2), true) + cell(report_fixed(t.margin, 2), true);
    if (detector) h += cell(s.detector);
    h += cell(report_position(s, s.worst.winner[t.row]));
    if (with_limit) h += over ? "<td class=\"fail\">\xe2\x96\xb2 over the limit</td>" : "<td></td>";
    h += "</tr>\n";
  }
  return h + "</table>\n";
}

}  // namespace

// Runs the text through report_clean_text first. It then replaces the five characters that carry
// meaning in HTML text and quoted attributes with references. Every other byte passes through as
// it is, so multi-byte UTF-8 sequences are kept whole.
std::string report_escape(std::string_view text) {
  std::string out;
  for (char c : report_clean_text(std::string(text))) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Each file takes two table rows. The first holds the role (spanning both rows), then the name or
// path, rows supplied when a section is shown, size and modification time. The second holds the
// SHA-256 across the remaining columns. columns counts the cells after the role: name, bytes and
// modified, plus rows supplied when shown.
std::string report_html_files(const std::vector<report_input_file>& files,
                              const std::string& caption, const report_section* shown) {
  // A group's files share the list's folder: named once, in the caption.
  const bool one_folder = shown && !files.empty();
  // With a section shown, the first file's folder stands for all of them in the caption, and each
  // row gives only the base name.
  const std::string where = one_folder ? " (in " + report_folder_of(files.front().path) + ")" : "";
  const int columns = shown ? 4 : 3;  // after the first
  std::string h = "<table class=\"files\">\n<caption>" + report_escape(caption + where) +
                  "</caption>\n<tr><th rowspan=\"2\">file</th><th>" +
                  (one_folder ? "name" : "path") + "</th>";
  if (shown) h += "<th>rows supplied</th>";
  h += "<th>bytes</th><th>modified</th></tr>\n<tr><th colspan=\"" + std::to_string(columns) +
       "\">SHA-256</th></tr>\n";
  for (const report_input_file& f : files) {
    h += "<tr class=\"file\"><td rowspan=\"2\">" + report_escape(f.role) + "</td>" +
         cell(one_folder ? report_base_name(f.path) : f.path);
    if (shown) {
      // A role starting "curve " is mapped to an index into rows_won by its last character, so
      // "curve 3" gives index 2. Other roles get an empty number cell.
      const int curve = f.role.rfind("curve ", 0) == 0 ? f.role.back() - '1' : -1;
      h += curve >= 0 ? cell(report_count(shown->worst.rows_won[curve]), true) : cell("", true);
    }
    // An empty modification time shows as "-".
    h += cell(report_count(static_cast<long>(f.size_bytes)), true) +
         cell(f.modified.empty() ? "-" : f.modified) + "</tr>\n<tr><td class=\"hash\" colspan=\"" +
         std::to_string(columns) + "\">" + f.sha256 + "</td></tr>\n";
  }
  return h + "</table>\n";
}

// Writes everything up to the summary table's header row and leaves that table open for
// report_html_summary_row and report_html_summary_end.
std::string report_html_start(const std::string& list_name, const std::string& limit_file,
                              const std::string& limit_name, const std::string& x_unit,
                              const std::string& y_unit, const report_run_record& record) {
  std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Without --title, the heading reads "Worst case of <list>" and the browser title reads "Worst
  // case: <list>". A given title serves both.
  const std::string title = record.title.empty() ? "Worst case of " + list_name : record.title;
  // The paper size is added as a second @page rule after the style, so it joins the margin set
  // there.
  h += "<title>" + report_escape(record.title.empty() ? "Worst case: " + list_name : title) +
       "</title>\n<style>" + style +
       (record.paper.empty() ? "" : "@page { size: " + record.paper + "; }\n") +
       "</style>\n</head>\n<body>\n";
  h += "<h1>" + report_escape(title) + "</h1>\n";
  if (!record.info.empty()) {
    h += "<table class=\"info\">\n<caption>Test record</caption>\n";
    for (const auto& [key, value] : record.info)
      h += "<tr><th>" + report_escape(key) + "</th>" + cell(value) + "</tr>\n";
    h += "</table>\n";
  }
  h += "<table class=\"run\">\n<caption>This report</caption>\n";
  h += "<tr><th>made</th>" + cell(record.made) + "</tr>\n";
  h += "<tr><th>by</th>" + cell("wcmerge " + record.version) + "</tr>\n";
  h += "<tr><th>command</th><td><code>" + report_escape(record.command_line) +
       "</code></td></tr>\n</table>\n";
  // No section is passed here, so this list shows full paths and no rows-supplied column.
  h += report_html_files(record.files, "Files read for the whole report");
  // The limit line reads "No limit given." without a limit file. It gives only the name when the
  // name equals the file, and both otherwise.
  if (limit_file.empty())
    h += "<p>No limit given.</p>\n";
  else if (limit_name == limit_file)
    h += "<p class=\"limit\">Limit: " + report_escape(limit_name) + "</p>\n";
  else
    h += "<p class=\"limit\">Limit: " + report_escape(limit_name) + " (file " +
         report_escape(limit_file) + ")</p>\n";
  for (const std::string& remark : record.remarks)
    h += "<p class=\"remark\">" + report_escape(remark) + "</p>\n";
  if (!record.corrections.empty())
    h += "<p class=\"corrections\">Corrections: " + report_escape(record.corrections) + "</p>\n";
  h += "<p class=\"units\">X: " + report_escape(report_x_title(x_unit)) +
       "; Y: " + report_escape(report_y_title(y_unit)) + "</p>\n";
  return h +
         "<table class=\"summary\">\n<tr><th>group</th><th>output file</th><th>rows</th>"
         "<th>worst margin</th><th>result</th></tr>\n";
}

// Cells must follow the header written by report_html_start: group, output file, rows, worst
// margin, result. A not-shown verdict fills dashes and returns early.
std::string report_html_summary_row(const report_section& s, bool with_limit) {
  std::string h = "<tr>" + cell(s.title) + cell(s.group.output_name);
  const report_verdict verdict = report_section_verdict(s, with_limit);
  if (verdict == report_verdict_not_shown)
    return h + cell("-", true) + cell("-", true) + "<td>not shown: see its section</td></tr>\n";
  h += cell(report_count(static_cast<long>(s.output.size())), true);
  // With a limit, closest.front() is read with no check for an empty list, so every section that
  // reaches this point with a limit must have closest rows.
  h += with_limit ? cell(report_fixed(s.closest.front().margin, 2), true) : cell("-", true);
  switch (verdict) {
    case report_verdict_pass:
      h += "<td class=\"pass\">pass</td>";
      break;
    case report_verdict_fail:
      h += "<td class=\"fail\">fail</td>";
      break;
    case report_verdict_incomplete:
      h += "<td class=\"incomplete\">incomplete";
      // An incomplete group whose rows that were read already exceed the limit says so, since
      // reading the rest could not turn it into a pass.
      if (over_limit(s)) h += " (over the limit where read)";
      h += "</td>";
      break;
    default:
      h += "<td>no limit given</td>";
  }
  return h + "</tr>\n";
}

// Each of the five verdicts raises exactly one counter, and a value outside them adds nothing.
void report_tally_add(report_tally& tally, report_verdict verdict) {
  switch (verdict) {
    case report_verdict_pass:
      ++tally.pass;
      break;
    case report_verdict_fail:
      ++tally.fail;
      break;
    case report_verdict_incomplete:
      ++tally.incomplete;
      break;
    case report_verdict_no_limit:
      ++tally.no_limit;
      break;
    case report_verdict_not_shown:
      ++tally.not_shown;
      break;
  }
}

std::string report_html_summary_end(const report_tally& t, bool with_limit) {
  std::string h = "</table>\n<p class=\"tally\">";
  // Without a limit there is no pass or fail, so the count of groups without a verdict takes their
  // place.
  if (with_limit)
    h += std::to_string(t.pass) + " pass, " + std::to_string(t.fail) + " fail, ";
  else
    h += std::to_string(t.no_limit) + " without a verdict (no limit), ";
  h += std::to_string(t.incomplete) + " incomplete, " + std::to_string(t.not_shown) + " not shown.";
  h += "</p>\n";
  // Over every group and limit: a pass only where each was judged and passed.
  if (with_limit)
    h += t.fail > 0 ? "<p class=\"overall\">Overall: <span class=\"fail\">fail</span></p>\n"
         : t.incomplete + t.not_shown > 0
             ? "<p class=\"overall\">Overall: <span class=\"incomplete\">incomplete</span> "
               "(not every group was judged whole)</p>\n"
             : "<p class=\"overall\">Overall: <span class=\"pass\">pass</span></p>\n";
  return h;
}

// The caller writes before, then the plot, then after. Section ids count from 1, so index 0 gives
// group-1.
void report_html_section(const report_section& s, size_t index, bool with_limit,
                         const report_table_units& units, std::string& before, std::string& after) {
  before = "<section id=\"group-" + std::to_string(index + 1) + "\">\n<h2>" +
           report_escape(s.title) + "</h2>\n";
  if (!s.group.output_name.empty())
    before += "<p>Output file " + report_escape(s.group.output_name) + "</p>\n";
  // The unread notice appears only when there is no note. A section with a note shows the note and
  // its files without rows supplied. It is closed within before, with after empty, so no figure is
  // opened for it.
  if (const std::string unread = s.note.empty() ? unread_text(s) : ""; !unread.empty())
    before += "<p class=\"unread\">" + report_escape(unread) + "</p>\n";
  if (!s.note.empty()) {
    before += "<p class=\"note\">" + report_escape(s.note) + "</p>\n";
    if (!s.files.empty()) before += report_html_files(s.files, "Files read for " + s.title);
    before += "</section>\n";
    after.clear();
    return;
  }
  // before ends inside an open figure and after closes it, so the plot written between them lands
  // in the figure, followed by the peak table and the files.
  before += "<figure>\n";
  after = "\n</figure>\n";
  after += peaks(s, with_limit, units);
  after += report_html_files(s.files, "Files read for " + s.title, &s);
  after += "</section>\n";
}

std::string report_html_end() { return "</body>\n</html>\n"; }
