#include "report/report_html.h"

#include "report/report_text.h"

namespace {

const char* const style = R"(
body { font-family: sans-serif; margin: 24px; color: #222; max-width: 1000px; }
h1 { font-size: 22px; } h2 { font-size: 18px; margin-top: 36px; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 12px 0; }
th, td { border: 1px solid #bbb; padding: 3px 10px; text-align: left; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
tr.over td { background: #fbe3e3; }
.pass { color: #1a7f37; font-weight: bold; } .fail { color: #c62828; font-weight: bold; }
.note { border-left: 4px solid #e0a800; background: #fff8e1; padding: 8px 12px; }
figure { margin: 12px 0; } figure svg { width: 100%; height: auto; }
)";

std::string cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + report_escape(text) + "</td>";
}

bool over_limit(const report_section& s) { return !s.closest.empty() && s.closest.front().margin < 0; }

std::string rows_won(const report_section& s) {
  std::string h = "<table class=\"won\">\n<tr><th>curve file</th><th>rows supplied to the worst case</th></tr>\n";
  for (int i = 0; i < report_curves_per_group; ++i)
    h += "<tr>" + cell(s.group.curve_names[i]) + cell(report_count(s.worst.rows_won[i]), true) + "</tr>\n";
  return h + "</table>\n";
}

std::string closest(const report_section& s) {
  std::string h = "<table class=\"margins\">\n<tr><th>X</th><th>worst-case Y</th><th>curve</th>"
                  "<th>limit</th><th>margin</th><th>status</th></tr>\n";
  for (const report_margin_row& m : s.closest) {
    const report_row& row = s.output[m.row];
    const bool over = m.margin < 0;
    h += over ? "<tr class=\"over\">" : "<tr>";
    h += cell(row.x, true) + cell(row.y, true) + cell(s.group.curve_names[s.worst.winner[m.row]]);
    h += cell(report_fixed(m.limit, 2), true) + cell(report_fixed(m.margin, 2), true);
    h += over ? "<td class=\"fail\">over the limit</td>" : "<td></td>";
    h += "</tr>\n";
  }
  return h + "</table>\n";
}

}  // namespace

std::string report_escape(std::string_view text) {
  std::string out;
  for (char c : report_clean_text(std::string(text))) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string report_html_start(const std::string& list_name, const std::string& limit_name) {
  std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<title>Worst case: " + report_escape(list_name) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n";
  h += "<h1>Worst case of " + report_escape(list_name) + "</h1>\n";
  h += limit_name.empty() ? std::string("<p>No limit given.</p>\n")
                          : "<p>Limit: " + report_escape(limit_name) + "</p>\n";
  return h + "<table class=\"summary\">\n<tr><th>group</th><th>output file</th><th>rows</th>"
             "<th>worst margin</th><th>result</th></tr>\n";
}

std::string report_html_summary_row(const report_section& s, bool with_limit) {
  std::string h = "<tr>" + cell(s.title) + cell(s.group.output_name);
  if (!s.note.empty()) return h + cell("-", true) + cell("-", true) + "<td>not shown: see its section</td></tr>\n";
  h += cell(report_count(static_cast<long>(s.output.size())), true);
  if (!with_limit) return h + cell("-", true) + "<td>no limit given</td></tr>\n";
  h += cell(report_fixed(s.closest.front().margin, 2), true);
  h += over_limit(s) ? "<td class=\"fail\">fail</td>" : "<td class=\"pass\">pass</td>";
  return h + "</tr>\n";
}

std::string report_html_summary_end() { return "</table>\n"; }

void report_html_section(const report_section& s, size_t index, bool with_limit, std::string& before,
                         std::string& after) {
  before = "<section id=\"group-" + std::to_string(index + 1) + "\">\n<h2>" + report_escape(s.title) + "</h2>\n";
  before += "<p>Output file " + report_escape(s.group.output_name) + "</p>\n";
  if (!s.note.empty()) {
    before += "<p class=\"note\">" + report_escape(s.note) + "</p>\n</section>\n";
    after.clear();
    return;
  }
  before += "<figure>\n";
  after = "\n</figure>\n" + rows_won(s);
  if (with_limit) {
    after += "<p>The " + std::to_string(s.closest.size()) +
             " rows closest to the limit (margin = limit minus worst case):</p>\n";
    after += closest(s);
  }
  after += "</section>\n";
}

std::string report_html_end() { return "</body>\n</html>\n"; }
