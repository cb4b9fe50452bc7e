#include "program/diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "base/merge_rules.h"
#include "runtime/control/diagnostic.h"
#include "runtime/control/message_box.h"
#include "runtime/files/file_name.h"
#include "runtime/strings/str_store.h"

namespace {

constexpr size_t field_shown = 40;  // characters of a field quoted in a warning

// Names are remembered by a hash of their letters in upper case, so that a
// name of any length costs a few bytes (two names alike but for a hash
// collision would only lose a warning).
std::set<uint64_t> g_outputs;                     // output names of this run
std::set<uint64_t> g_long_curves;                 // curves warned of rows beyond those merged
std::set<uint64_t> g_field_curves;                // curves warned of a field that is not a number
constexpr size_t text_shown = 200;                // characters of a name or field a line quotes
bool g_fields_done[merge_curves_per_group] = {};  // this group's curve i needs no more field checks

// A string as a line shows it: its first text_shown characters, "..."
// after a longer one.
std::string text_of(const str_desc* s) {
  if (!s || s->length <= 0) return {};
  const size_t length = static_cast<size_t>(s->length);
  std::string text(reinterpret_cast<const char*>(s->chars), std::min(length, text_shown));
  if (length > text_shown) text += "...";
  return text;
}

// A name as the user sees it on this system (typed screen characters in
// UTF-8), cut as text_of cuts it.
std::string name_of(const str_desc* s) {
  std::string name = text_of(s);
  file_name_for_system(name);
  return name;
}

// FNV-1a over the bytes of a and b, letters in upper case.
uint64_t name_key(const str_desc* a, const str_desc* b = nullptr) {
  uint64_t hash = 14695981039346656037ull;
  for (const str_desc* s : {a, b}) {
    if (!s) continue;
    for (int32_t i = 0; i < s->length; ++i) {
      uint8_t c = s->chars[i];
      if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
      hash = (hash ^ c) * 1099511628211ull;
    }
  }
  return hash;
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
  const size_t length = s && s->length > 0 ? static_cast<size_t>(s->length) : 0;
  const bool cut = length > field_shown;
  std::string text(s && length ? reinterpret_cast<const char*>(s->chars) : "",
                   std::min(length, field_shown));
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
  if (entry && entry->length >= merge_curve_cut) return;
  const std::string name = name_of(entry);
  diagnostic_warning("the list entry \"" + name + "\" is shorter than " +
                     std::to_string(merge_curve_cut) +
                     " characters: no curve file can be named from it");
}

void diagnose_output_name(const str_desc* first_entry, const str_desc* output_name) {
  const std::string name = name_of(output_name);
  if (!first_entry || first_entry->length < merge_output_cut)
    diagnostic_warning("the list entry \"" + name_of(first_entry) + "\" is shorter than " +
                       std::to_string(merge_output_cut) +
                       " characters, so its group's output is named \"" + name + "\"");
  if (g_outputs.insert(name_key(output_name)).second) return;
  diagnostic_warning("two groups of this list write " + name +
                     "; the later group replaces the earlier one's output");
}

void diagnose_x_mismatch(int32_t row, const str_desc* base_path,
                         const str_desc* const curves[merge_curves_per_group],
                         const str_desc* const x_texts[merge_curves_per_group]) {
  g_diagnostics.work_incomplete.store(true);
  std::string line =
      "X values differ at row " + std::to_string(row) + " in " + name_of(base_path) + ":";
  for (int i = 0; i < merge_curves_per_group; ++i)
    line += (i ? ", " : " ") + name_of(curves[i]) + " has \"" + text_of(x_texts[i]) + "\"";
  diagnostic_line(line);
}

void diagnose_fields(int32_t row, const str_desc* base_path,
                     const str_desc* const curves[merge_curves_per_group],
                     const str_desc* const x_texts[merge_curves_per_group],
                     const str_desc* const y_texts[merge_curves_per_group]) {
  for (int i = 0; i < merge_curves_per_group; ++i) {
    if (g_fields_done[i]) continue;
    const str_desc* bad = !is_number(x_texts[i])   ? x_texts[i]
                          : !is_number(y_texts[i]) ? y_texts[i]
                                                   : nullptr;
    if (!bad) continue;
    g_fields_done[i] = true;
    if (!g_field_curves.insert(name_key(base_path, curves[i])).second) continue;
    diagnostic_warning(name_of(base_path) + name_of(curves[i]) + " row " + std::to_string(row) +
                       ": " + quoted(bad) + " is not a number");
  }
}

void diagnose_extra_rows(const str_desc* base_path, const str_desc* curve, bool more_rows) {
  if (!more_rows) return;
  if (!g_long_curves.insert(name_key(base_path, curve)).second) return;
  diagnostic_warning(name_of(base_path) + name_of(curve) + " has rows beyond the first " +
                     std::to_string(merge_rows_per_curve) + "; they are ignored");
}
