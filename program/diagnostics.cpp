#include "program/diagnostics.h"

#include <set>
#include <string>

#include "runtime/control/diagnostic.h"

namespace {

constexpr int32_t output_cut = 11;  // the output name drops an entry's last 11 characters
constexpr int32_t curve_cut = 5;    // a curve name drops an entry's last 5 characters
constexpr int32_t merged_rows = 1801;  // rows the merge reads of each curve

std::set<std::string> g_outputs;  // output names of this run, upper case
std::set<std::string> g_long_curves;

std::string text_of(const str_desc* s) {
  if (!s || s->length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

void diagnostics_reset() {
  g_outputs.clear();
  g_long_curves.clear();
}

void diagnose_entry(const str_desc* entry) {
  const std::string name = text_of(entry);
  if (static_cast<int32_t>(name.size()) >= curve_cut) return;
  diagnostic_line("warning: the list entry \"" + name + "\" is shorter than " +
                  std::to_string(curve_cut) + " characters: no curve file can be named from it");
}

void diagnose_output_name(const str_desc* first_entry, const str_desc* output_name) {
  const std::string entry = text_of(first_entry);
  const std::string name = text_of(output_name);
  if (static_cast<int32_t>(entry.size()) < output_cut)
    diagnostic_line("warning: the list entry \"" + entry + "\" is shorter than " +
                    std::to_string(output_cut) + " characters, so its group's output is named \"" +
                    name + "\"");
  if (g_outputs.insert(upper(name)).second) return;
  diagnostic_line("warning: two groups of this list write " + name +
                  "; the later group replaces the earlier one's output");
}

void diagnose_x_mismatch(int32_t row, const str_desc* base_path, const str_desc* const curves[4],
                         const str_desc* const x_texts[4]) {
  std::string line = "X values differ at row " + std::to_string(row) + " in " + text_of(base_path) + ":";
  for (int i = 0; i < 4; ++i)
    line += (i ? ", " : " ") + text_of(curves[i]) + " has \"" + text_of(x_texts[i]) + "\"";
  diagnostic_line(line);
}

void diagnose_extra_rows(const str_desc* base_path, const str_desc* curve, bool more_rows) {
  if (!more_rows) return;
  const std::string name = text_of(base_path) + text_of(curve);
  if (!g_long_curves.insert(upper(name)).second) return;
  diagnostic_line("warning: " + name + " has rows beyond the first " + std::to_string(merged_rows) +
                  "; they are ignored");
}
