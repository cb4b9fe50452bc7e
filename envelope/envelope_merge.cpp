// Sections: opening the curves and matching their units; the corrections;
// the same grid, streamed in lockstep; resampled grids; the run.
#include "envelope/envelope_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "curves/curve_set.h"
#include "curves/curve_worst.h"
#include "curves/curve_correction.h"
#include "curves/curve_grid.h"
#include "base/decimal_scan.h"
#include "envelope/envelope_output.h"
#include "curves/curve_plain.h"
#include "envelope/envelope_plain_run.h"
#include "curves/curve_reader.h"
#include "curves/curve_unit.h"
#include "base/merge_rules.h"

namespace {

using readers = std::vector<std::unique_ptr<curve_reader>>;

void note(const std::string& text) { std::fprintf(stderr, "wcmerge envelope: %s\n", text.c_str()); }

// "a.csv line 4: ..." from a reader's error.
std::string reader_error(const curve_reader& r) { return r.path + " " + r.error; }

std::string at_line(const curve_reader& r, long line) {
  return r.path + " line " + std::to_string(line);
}

// ---- Opening the curves and matching their units ----

// Opens every curve through the curve pipeline (curve_open): X of each in
// the first curve's unit where both state theirs, stated Y units agreeing.
bool open_curves(const envelope_options& o, readers& curves, std::string& error) {
  curve_set set;
  std::vector<std::string> notes;
  const bool opened =
      curve_open(o.curves, o.trace, o.read, set, error, o.verbose ? &notes : nullptr);
  for (const std::string& line : notes) note(line);
  if (!opened) return false;
  curves = std::move(set.readers);
  const curve_layout& first = curves[0]->layout;
  if (o.verbose)
    note(first.x_unit.empty() ? "X is written as the first curve has it (no unit stated)"
                              : "X is written in " + first.x_unit + ", the unit of " + o.curves[0]);
  return true;
}

// ---- The corrections ----

// What the run adds to every curve's Y: the files, and the dB added
// besides (--to-dbuv).
struct correction_stage {
  std::vector<curve_correction> files;
  double offset = 0;
  bool on = false;  // anything to add: the Y texts cannot be copied
};

// The stated Y unit of the curves, "" when none states one.
std::string readings_unit(const readers& curves) {
  for (const auto& c : curves)
    if (!c->layout.y_unit.empty()) return c->layout.y_unit;
  return {};
}

// Reads the correction files and puts their X in the first curve's unit.
bool load_corrections(const envelope_options& o, const readers& curves, correction_stage& stage,
                      std::string& error) {
  for (const auto& [path, sign] : o.corrections) {
    stage.files.emplace_back();
    if (!curve_load_correction(path, sign, stage.files.back(), error)) return false;
    curve_correction_unit(stage.files.back(), curves[0]->layout.x_unit);
  }
  const std::string unit = readings_unit(curves);
  if (o.to_dbuv) {
    if (!unit.empty() && !curve_same_y_unit(unit, "dBm")) {
      error = "--to-dbuv takes readings in dBm, but the curves are in " + unit;
      return false;
    }
    stage.offset = curve_dbm_to_dbuv;
  }
  stage.on = o.to_dbuv || !stage.files.empty();
  if (stage.on && o.verbose) {
    const std::string corrected = curve_corrected_unit(unit, stage.files, o.to_dbuv);
    note(std::string(o.to_dbuv ? "dBm + 107 dB = dBµV (50 ohms); " : "") + "Y is corrected" +
         (corrected.empty() ? "" : ", in " + corrected));
  }
  return true;
}

// The text of a number as written, with a decimal comma written as a point.
void put_text(envelope_output& out, std::string_view text, bool decimal_comma) {
  if (decimal_comma && text.find(',') != std::string_view::npos) {
    std::string copy(text);
    for (char& c : copy)
      if (c == ',') c = '.';
    envelope_output_put(out, copy);
  } else {
    envelope_output_put(out, text);
  }
}

void put_winner(envelope_output& out, size_t index) {
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, ",%zu", index + 1);
  envelope_output_put(out, std::string_view(buf, n));
}

// ---- The same grid, streamed in lockstep ----

// The curves read row by row together.
struct lockstep {
  std::vector<curve_reader*> r;
  std::vector<char> alike;  // X read as the first curve reads it (its X text may be lent)
  std::vector<curve_row> rows;
  std::vector<char> got;  // the curve gave a row this time
};

// The next row of every curve, read in order (a plain row in place, else
// through curve_next). 0: rows from every curve; 1: every curve has
// ended; -1: a refusal or a curve ended before another, `error` set.
int read_rows(lockstep& s, std::string& error) {
  bool any = false, all = true;
  for (size_t i = 0; i < s.r.size(); ++i) {
    curve_reader& r = *s.r[i];
    const curve_row* same_x = i > 0 && s.got[0] && s.alike[i] ? &s.rows[0] : nullptr;
    s.got[i] = envelope_next_plain(r, s.rows[i], same_x) || curve_next(r, s.rows[i], same_x);
    if (!s.got[i] && !r.error.empty()) {
      error = reader_error(r);
      return -1;
    }
    any = any || s.got[i];
    all = all && s.got[i];
  }
  if (all) return 0;
  if (!any) return 1;
  size_t ended = 0, going = 0;
  for (size_t i = 0; i < s.r.size(); ++i) (s.got[i] ? going : ended) = i;
  error = s.r[ended]->path + " has no rows after line " + std::to_string(s.r[ended]->line) +
          ", but " + at_line(*s.r[going], s.rows[going].line) + " has X " +
          std::string(s.rows[going].x_text);
  return -1;
}

// The curve whose Y the row takes (ties: the earlier, as the merge keeps
// them); false with `error` set where a curve's X is not the first's. Y
// kept as written with as many decimals in every curve (the common case)
// compare as integers, with no branch on which curve wins.
bool pick(const lockstep& s, size_t& best, std::string& error) {
  const std::vector<curve_row>& rows = s.rows;
  const curve_row& first = rows[0];
  bool alike = first.y_pending;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].x != first.x) {
      error = at_line(*s.r[i], rows[i].line) + " has X " + std::string(rows[i].x_text) + " where " +
              at_line(*s.r[0], first.line) + " has X " + std::string(first.x_text) +
              " (--grid first or union puts curves on one grid)";
      return false;
    }
    alike = alike && rows[i].y_pending && rows[i].y_decimal.decimals == first.y_decimal.decimals;
  }
  best = 0;
  if (alike) {
    int64_t kept = decimal_signed(first.y_decimal);
    for (size_t i = 1; i < rows.size(); ++i) {
      const int64_t y = decimal_signed(rows[i].y_decimal);
      const bool take = merge_replaces(y, kept);
      best = take ? i : best;
      kept = take ? y : kept;
    }
    return true;
  }
  for (size_t i = 1; i < rows.size(); ++i)
    if (merge_replaces(curve_row_y(rows[i]), curve_row_y(rows[best]))) best = i;
  return true;
}

void put_number(envelope_output& out, double value) {
  char buf[decimal_chars];
  envelope_output_put(out, std::string_view(buf, decimal_format(value, buf)));
}

// The same grid with corrections: at each row the curves' Y corrected at
// its X, the largest written as a number. A row a file does not cover ends
// the output; the rest is read for the curves' X range, which the refusal
// names.
bool merge_same_corrected(const envelope_options& o, const correction_stage& stage, readers& curves,
                          envelope_output& out, std::string& error) {
  lockstep s;
  for (auto& c : curves) {
    s.r.push_back(c.get());
    s.alike.push_back(curve_reads_x_alike(*c, *curves[0]));
  }
  s.rows.resize(curves.size());
  s.got.resize(curves.size());
  const bool comma_0 = s.r[0]->layout.decimal_comma;
  std::vector<double> ys(curves.size());  // the corrected Y of each curve
  const std::vector<char> takes_part(curves.size(), true);
  bool covered = true;
  double low = 0, high = 0;
  for (bool first = true;; first = false) {
    const int read = read_rows(s, error);
    if (read < 0) return false;
    if (read > 0) break;
    size_t best = 0;
    if (!pick(s, best, error)) return false;
    const double x = s.rows[0].x;
    low = first ? x : std::min(low, x);
    high = first ? x : std::max(high, x);
    double db = 0;
    covered = covered && curve_correction_at(stage.files, x, db);
    if (!covered) continue;
    for (size_t i = 0; i < s.rows.size(); ++i) ys[i] = curve_row_y(s.rows[i]) + db + stage.offset;
    best = curve_winner(ys, takes_part);
    const double best_y = ys[best];
    put_text(out, s.rows[0].x_text, comma_0);
    envelope_output_put(out, ",");
    put_number(out, best_y);
    if (o.winner) put_winner(out, best);
    envelope_output_put(out, "\n");
  }
  if (!covered) {
    error = curve_correction_refusal(
        stage.files[curve_correction_uncovered(stage.files, low, high)], low, high);
    return false;
  }
  return true;
}

bool merge_same(const envelope_options& o, readers& curves, envelope_output& out,
                std::string& error) {
  const size_t n = curves.size();
  lockstep s;
  for (auto& c : curves) {
    s.r.push_back(c.get());
    s.alike.push_back(curve_reads_x_alike(*c, *curves[0]));
  }
  s.rows.resize(n);
  s.got.resize(n);
  const bool comma_0 = s.r[0]->layout.decimal_comma;
  // Plain runs take the bulk; a row they leave is read here, and after a
  // row they could not start with, a few more before they try again.
  const bool runs = o.plain_runs && !o.winner && envelope_plain_run_fits(s.r);
  int rows_before_run = 0;
  for (;;) {
    if (runs && rows_before_run > 0)
      --rows_before_run;
    else if (runs && envelope_plain_run(s.r, out) == 0)
      rows_before_run = 16;
    const int read = read_rows(s, error);
    if (read != 0) return read > 0;
    size_t best = 0;
    if (!pick(s, best, error)) return false;
    const std::string_view x = s.rows[0].x_text, y = s.rows[best].y_text;
    const bool comma = s.r[best]->layout.decimal_comma;
    if (!o.winner && !comma_0 && !comma) {
      envelope_output_row(out, x, y);  // the common case: texts copied as they are
      continue;
    }
    put_text(out, x, comma_0);
    envelope_output_put(out, ",");
    put_text(out, y, comma);
    if (o.winner) put_winner(out, best);
    envelope_output_put(out, "\n");
  }
}

// ---- Resampled grids ----

bool load(curve_reader& r, curve_points& curve, std::string& error) {
  curve_row row;
  while (curve_next(r, row)) {
    if (!(row.x > 0)) {
      error = at_line(r, row.line) + ": X " + std::string(row.x_text) +
              " is not above zero, so log10(X) has no value for the resampling";
      return false;
    }
    curve.x.push_back(row.x);
    curve.y.push_back(row.y);
  }
  if (!r.error.empty()) {
    error = reader_error(r);
    return false;
  }
  return true;
}

// The corrections as a stage of the pipeline: the same dB at one X for
// every curve.
class correction_apply : public curve_stage {
 public:
  explicit correction_apply(const correction_stage& stage) : stage_(stage) {}
  void apply(double x, std::vector<double>& ys, const std::vector<char>& takes_part) override {
    double db = 0;
    curve_correction_at(stage_.files, x, db);
    for (size_t i = 0; i < ys.size(); ++i)
      if (takes_part[i]) ys[i] += db + stage_.offset;
  }

 private:
  const correction_stage& stage_;
};

// The envelope's sink: "X,Y" rows (and the winner) as numbers.
class csv_sink : public curve_sink {
 public:
  csv_sink(const envelope_options& o, envelope_output& out) : o_(o), out_(out) {}
  bool row(const curve_worst_row& r) override {
    put_number(out_, r.x);
    envelope_output_put(out_, ",");
    put_number(out_, r.y);
    if (o_.winner) put_winner(out_, r.winner);
    envelope_output_put(out_, "\n");
    return true;
  }

 private:
  const envelope_options& o_;
  envelope_output& out_;
};

bool merge_resampled(const envelope_options& o, const correction_stage& stage, readers& curves,
                     envelope_output& out, std::string& error) {
  const size_t n = curves.size();
  std::vector<curve_points> data(n);
  for (size_t i = 0; i < n; ++i)
    if (!load(*curves[i], data[i], error)) return false;
  const std::string unit = curves[0]->layout.x_unit.empty() ? "" : " " + curves[0]->layout.x_unit;
  for (size_t i = 0; i < n; ++i) {
    char low[decimal_chars], high[decimal_chars];
    size_t l = decimal_format(data[i].x.front(), low), h = decimal_format(data[i].x.back(), high);
    note("curve " + std::to_string(i + 1) + " (" + curves[i]->path + ") covers X " +
         std::string(low, l) + " to " + std::string(high, h) + unit);
  }
  std::vector<double> grid =
      o.grid == envelope_grid_mode::first ? data[0].x : curve_union_grid(data);
  if (stage.on && !grid.empty() &&
      curve_correction_uncovered(stage.files, grid.front(), grid.back()) < stage.files.size()) {
    error = curve_correction_refusal(
        stage.files[curve_correction_uncovered(stage.files, grid.front(), grid.back())],
        grid.front(), grid.back());
    return false;
  }
  correction_apply corrections(stage);
  std::vector<curve_stage*> stages;
  if (stage.on) stages.push_back(&corrections);
  csv_sink sink(o, out);
  return curve_worst(data, grid, -1, stages, sink);
}

}  // namespace

bool envelope_merge(const envelope_options& o, std::string& error) {
  readers curves;
  if (!open_curves(o, curves, error)) return false;
  correction_stage stage;
  if (!load_corrections(o, curves, stage, error)) return false;
  std::vector<std::string> inputs = o.curves;
  for (const auto& c : o.corrections) inputs.push_back(c.first);
  envelope_output out;
  if (!envelope_output_open(out, o.output, inputs, error)) return false;
  bool ok = o.grid != envelope_grid_mode::same ? merge_resampled(o, stage, curves, out, error)
            : stage.on                         ? merge_same_corrected(o, stage, curves, out, error)
                                               : merge_same(o, curves, out, error);
  if (!ok) {
    envelope_output_discard(out);
    return false;
  }
  return envelope_output_commit(out, error);
}
