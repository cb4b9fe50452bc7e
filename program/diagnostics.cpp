#include "program/diagnostics.h"

#include <set>
#include <string>

#include "runtime/control/diagnostic.h"
#include "runtime/control/message_box.h"

namespace {

constexpr int32_t output_cut = 11;  // the output name drops an entry's last 11 characters
constexpr int32_t curve_cut = 5;    // a curve name drops an entry's last 5 characters
constexpr int32_t merged_rows = 1801;  // rows the merge reads of each curve
constexpr size_t field_shown = 40;  // characters of a field quoted in a warning

std::set<std::string> g_outputs;  // output names of this run, upper case
std::set<std::string> g_long_curves;
std::set<std::string> g_field_curves;  // curves warned of a field that is not a number
bool g_fields_done[4] = {};  // this group's curve i needs no more field checks

std::string text_of(const str_desc* s) {
  if (!s || s->length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// A decimal number as instruments write one: a sign, digits with at most
// one point (a digit on at least one side), an exponent E or D with
// digits; blanks around it.
bool is_number(const str_desc* s) {
  const uint8_t* p = s ? s->chars : nullptr;
  const uint8_t* end = p ? p + (s->length > 0 ? s->length : 0) : nullptr;
  while (p != end && (*p == ' ' || *p == '\t')) ++p;
  while (end != p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  int digits = 0;
  while (p != end && is_digit(*p)) ++p, ++digits;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && is_digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p != end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !is_digit(*p)) return false;
    while (p != end && is_digit(*p)) ++p;
  }
  return p == end;
}

// A field as a warning quotes it: control characters as '?', cut after
// field_shown characters.
std::string quoted(const str_desc* s) {
  std::string text = text_of(s);
  const bool cut = text.size() > field_shown;
  if (cut) text.resize(field_shown);
  for (char& c : text)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  return "\"" + text + (cut ? "...\"" : "\"");
}

}  // namespace

void diagnostics_reset() {
  g_outputs.clear();
  g_long_curves.clear();
  g_field_curves.clear();
  for (bool& done : g_fields_done) done = false;
}

void diagnose_group_start() {
  message_box_log_flush();
  for (bool& done : g_fields_done) done = false;
}

void diagnose_group_end() { message_box_log_flush(); }

void diagnose_entry(const str_desc* entry) {
  const std::string name = text_of(entry);
  if (static_cast<int32_t>(name.size()) >= curve_cut) return;
  diagnostic_warning("the list entry \"" + name + "\" is shorter than " + std::to_string(curve_cut) +
                     " characters: no curve file can be named from it");
}

void diagnose_output_name(const str_desc* first_entry, const str_desc* output_name) {
  const std::string entry = text_of(first_entry);
  const std::string name = text_of(output_name);
  if (static_cast<int32_t>(entry.size()) < output_cut)
    diagnostic_warning("the list entry \"" + entry + "\" is shorter than " +
                       std::to_string(output_cut) + " characters, so its group's output is named \"" +
                       name + "\"");
  if (g_outputs.insert(upper(name)).second) return;
  diagnostic_warning("two groups of this list write " + name +
                     "; the later group replaces the earlier one's output");
}

void diagnose_x_mismatch(int32_t row, const str_desc* base_path, const str_desc* const curves[4],
                         const str_desc* const x_texts[4]) {
  g_diagnostics.work_incomplete.store(true);
  std::string line = "X values differ at row " + std::to_string(row) + " in " + text_of(base_path) + ":";
  for (int i = 0; i < 4; ++i)
    line += (i ? ", " : " ") + text_of(curves[i]) + " has \"" + text_of(x_texts[i]) + "\"";
  diagnostic_line(line);
}

void diagnose_fields(int32_t row, const str_desc* base_path, const str_desc* const curves[4],
                     const str_desc* const x_texts[4], const str_desc* const y_texts[4]) {
  for (int i = 0; i < 4; ++i) {
    if (g_fields_done[i]) continue;
    const str_desc* bad = !is_number(x_texts[i]) ? x_texts[i] : !is_number(y_texts[i]) ? y_texts[i] : nullptr;
    if (!bad) continue;
    g_fields_done[i] = true;
    const std::string name = text_of(base_path) + text_of(curves[i]);
    if (!g_field_curves.insert(upper(name)).second) continue;
    diagnostic_warning(name + " row " + std::to_string(row) + ": " + quoted(bad) + " is not a number");
  }
}

void diagnose_extra_rows(const str_desc* base_path, const str_desc* curve, bool more_rows) {
  if (!more_rows) return;
  const std::string name = text_of(base_path) + text_of(curve);
  if (!g_long_curves.insert(upper(name)).second) return;
  diagnostic_warning(name + " has rows beyond the first " + std::to_string(merged_rows) +
                     "; they are ignored");
}
