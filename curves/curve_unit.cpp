/*
 * Recognizes the frequency and level unit words found in curve files. curve_x_unit maps a
 * frequency word to its power of ten. curve_y_unit normalizes a level word so that every spelling
 * of micro, including "u", becomes the same UTF-8 sign. curve_same_y_unit then compares those
 * normalized names ignoring case.
 */
#include "curves/curve_unit.h"

#include <cctype>

namespace {

// Casting through unsigned char keeps tolower defined for bytes above 127, such as those in a
// micro sign.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// `word` with each micro sign as "µ" in UTF-8; 'u' stays 'u' here.
std::string with_micro(std::string_view word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    // Both two-byte micro forms and the lone Latin-1 byte all become the same two-byte UTF-8 sign.
    if (c == 0xC2 && i + 1 < word.size() && static_cast<unsigned char>(word[i + 1]) == 0xB5) {
      out += "\xC2\xB5";
      ++i;
    } else if (c == 0xCE && i + 1 < word.size() &&
               static_cast<unsigned char>(word[i + 1]) == 0xBC) {
      out += "\xC2\xB5";
      ++i;
    } else if (c == 0xB5) {
      out += "\xC2\xB5";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool curve_x_unit(std::string_view word, int& decades) {
  static const struct {
    std::string_view name;
    int decades;
  } units[] = {{"Hz", 0}, {"kHz", 3}, {"MHz", 6}, {"GHz", 9}};
  for (const auto& u : units)
    if (equal_nocase(word, u.name)) {
      decades = u.decades;
      return true;
    }
  return false;
}

bool curve_y_unit(std::string_view word, std::string& name) {
  std::string w = with_micro(word);
  // Any word starting "dB" in any case is accepted after the rewrites below; "dBuVPerMeter"
  // becomes "dBµVPerMeter" and then "dBµV/m".
  if (w.size() >= 2 && lower(w[0]) == 'd' && lower(w[1]) == 'b') {
    // dBuV, dBuA: the 'u' after dB is a micro sign written in ASCII.
    if (w.size() > 3 && lower(w[2]) == 'u' && (lower(w[3]) == 'v' || lower(w[3]) == 'a'))
      w.replace(2, 1, "\xC2\xB5");
    // dBuVPerMeter: a field strength, dBµV/m.
    static constexpr std::string_view per_meter = "PerMeter";
    if (w.size() > per_meter.size() &&
        equal_nocase(std::string_view(w).substr(w.size() - per_meter.size()), per_meter))
      w.replace(w.size() - per_meter.size(), per_meter.size(), "/m");
    name = w;
    return true;
  }
  static const std::string_view plain[] = {"V", "mV", "\xC2\xB5V", "uV", "W", "mW"};
  for (std::string_view p : plain)
    if (w == p) {
      // Plain units must match exactly in letter case, so "mv" is not a level unit; only "uV" is
      // respelled.
      name = w == "uV" ? "\xC2\xB5V" : w;
      return true;
    }
  return false;
}

bool curve_same_y_unit(std::string_view a, std::string_view b) { return equal_nocase(a, b); }
