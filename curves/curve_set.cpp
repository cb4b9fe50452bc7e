#include "curves/curve_set.h"

#include "curves/curve_unit.h"

namespace {

// Where a curve's Y unit comes from: the line that states it, or --y-unit.
std::string y_unit_source(const curve_reader& r) {
  return r.layout.y_unit_given ? r.path + " (--y-unit)"
                               : r.path + " line " + std::to_string(r.layout.y_unit_line);
}

// The unit's name as the reader writes it, or "" for a word that is none.
std::string level_unit(std::string_view word) {
  std::string name;
  return curve_y_unit(word, name) ? name : std::string();
}

// ---- Stages of the opening ----
//
// Each runs once every file is open, in the order of open_stages, and sets
// how the readers read their rows (a reader applies its X shift as it scans
// each number) or refuses the set. A new one is a function and its place in
// the list.

// The unit shift: every X is read as if written in the first curve's unit,
// where both state theirs.
bool unit_shift(curve_set& set, std::string&, std::vector<std::string>* notes) {
  const curve_layout& first = set.readers[0]->layout;
  set.x_unit = first.x_unit;
  for (auto& c : set.readers) {
    const curve_layout& l = c->layout;
    if (!l.x_unit.empty() && !first.x_unit.empty()) c->x_shift = l.x_decades - first.x_decades;
    if (notes && c->x_shift != 0)
      notes->push_back(c->path + ": X converted from " + l.x_unit + " to " + first.x_unit);
  }
  return true;
}

// One Y unit: the stated ones agree; the set's is the first stated.
bool one_y_unit(curve_set& set, std::string& refusal, std::vector<std::string>*) {
  for (auto& c : set.readers) {
    const curve_layout& l = c->layout;
    if (l.y_unit.empty()) continue;
    if (set.y_unit.empty()) {
      set.y_unit = l.y_unit;
      set.y_source = y_unit_source(*c);
    } else if (!curve_y_units_agree(l.y_unit, set.y_unit)) {
      refusal = curve_y_unit_refusal(y_unit_source(*c), l.y_unit, set.y_source, set.y_unit);
      return false;
    }
  }
  return true;
}

using open_stage = bool (*)(curve_set&, std::string& refusal, std::vector<std::string>* notes);
constexpr open_stage open_stages[] = {unit_shift, one_y_unit};

}  // namespace

bool curve_open(const std::vector<std::string>& paths, int trace, const curve_read_options& read,
                curve_set& set, std::string& refusal, std::vector<std::string>* notes) {
  set = curve_set{};
  for (const std::string& path : paths) {
    set.readers.push_back(std::make_unique<curve_reader>());
    curve_reader& r = *set.readers.back();
    r.options = read;
    if (!curve_reader_open(r, path, trace)) {
      set.failed = static_cast<int>(set.readers.size()) - 1;
      refusal = r.path + " " + r.error;
      return false;
    }
    if (notes) {
      notes->push_back(path + ": " + curve_describe(r));
      notes->push_back(path + ": the same rows with " + curve_same_options(r));
    }
  }
  for (open_stage stage : open_stages)
    if (!stage(set, refusal, notes)) return false;
  return true;
}

bool curve_y_units_agree(std::string_view a, std::string_view b) {
  const std::string x = level_unit(a), y = level_unit(b);
  return x.empty() || y.empty() || curve_same_y_unit(x, y);
}

std::string curve_y_unit_refusal(const std::string& where_a, std::string_view a,
                                 const std::string& where_b, std::string_view b) {
  return where_a + ": Y is in " + std::string(a) + ", but " + where_b + " has " + std::string(b);
}
