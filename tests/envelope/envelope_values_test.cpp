// Numbers, units and the log10(X) interpolation, on case tables. The layouts
// and the command are tested end to end in envelope_e2e.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "curves/curve_correction.h"
#include "curves/curve_grid.h"
#include "base/decimal_scan.h"
#include "curves/curve_unit.h"

namespace {

TEST(EnvelopeNumber, ScansWholeCellsOnly) {
  struct Case {
    std::string_view text;
    bool decimal_comma;
    int decades;
    decimal_scan_result want;
    double value;
  };
  const Case cases[] = {
      // plain numbers, signs, exponents
      {"1.5", false, 0, decimal_scan_result::ok, 1.5},
      {"+2", false, 0, decimal_scan_result::ok, 2},
      {"-3e2", false, 0, decimal_scan_result::ok, -300},
      {"-inf", false, 0, decimal_scan_result::ok, -std::numeric_limits<double>::infinity()},
      // decimal comma only where the separator allows it
      {"-52,45", true, 0, decimal_scan_result::ok, -52.45},
      {"-52,45", false, 0, decimal_scan_result::not_number, 0},
      // unit shifts round once, as the text in the new unit would
      {"500", false, 6, decimal_scan_result::ok, 500e6},
      {"1.234567", false, 6, decimal_scan_result::ok, 1234567},
      {"30000", false, -6, decimal_scan_result::ok, 0.03},
      {"2,5e-3", true, 3, decimal_scan_result::ok, 2.5},
      {"7E+2", false, -3, decimal_scan_result::ok, 0.7},
      // not numbers
      {"", false, 0, decimal_scan_result::not_number, 0},
      {"1e", false, 0, decimal_scan_result::not_number, 0},
      {"+-1", false, 0, decimal_scan_result::not_number, 0},
      {"0x10", false, 0, decimal_scan_result::not_number, 0},
      {"12 MHz", false, 0, decimal_scan_result::not_number, 0},
      {"Hz", false, 6, decimal_scan_result::not_number, 0},
      {"1e400x", false, 0, decimal_scan_result::not_number, 0},
      // numbers beyond a double's range, also once a unit shift puts them there
      {"1e999", false, 0, decimal_scan_result::out_of_range, 0},
      {"-2e-324", false, 0, decimal_scan_result::out_of_range, 0},
      {"1e300", false, 9, decimal_scan_result::out_of_range, 0},
      {"1,5e-320", true, -9, decimal_scan_result::out_of_range, 0},
      {"1e99999999999999999999", false, 3, decimal_scan_result::out_of_range, 0},
      {"4e-324", false, 0, decimal_scan_result::ok, 4.9406564584124654e-324},
      {"0e-999", false, 0, decimal_scan_result::ok, 0},
      // NaN is told apart, so that it is refused rather than taken for text
      {"nan", false, 0, decimal_scan_result::nan, 0},
      {"NaN", true, 3, decimal_scan_result::nan, 0},
  };
  for (const Case& c : cases) {
    double value = 0;
    EXPECT_EQ(decimal_scan(c.text, c.decimal_comma, c.decades, value), c.want) << c.text;
    if (c.want == decimal_scan_result::ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(EnvelopeNumber, FormatsShortestRoundTrip) {
  struct Case {
    double value;
    std::string_view want;
  };
  const Case cases[] = {{0.1, "0.1"},
                        {1e6, "1e+06"},
                        {30, "30"},
                        {-52.45, "-52.45"},
                        {1.0 / 3, "0.3333333333333333"}};
  for (const Case& c : cases) {
    char buf[decimal_chars];
    EXPECT_EQ(std::string_view(buf, decimal_format(c.value, buf)), c.want);
  }
}

TEST(EnvelopeUnit, NamesFrequencyAndLevelUnits) {
  struct Case {
    std::string_view word;
    int x_decades;            // -1: not a frequency unit
    std::string_view y_name;  // "": not a level unit
  };
  const Case cases[] = {
      {"Hz", 0, ""},
      {"khz", 3, ""},
      {"MHz", 6, ""},
      {"GHZ", 9, ""},
      {"dBm", -1, "dBm"},
      {"dBuV", -1, "dB\xC2\xB5V"},
      {"dB\xB5V", -1, "dB\xC2\xB5V"},      // Latin-1 micro
      {"dB\xCE\xBCV", -1, "dB\xC2\xB5V"},  // Greek mu
      {"dBuA/m", -1,
       "dB\xC2\xB5"
       "A/m"},
      {"dBuVPerMeter", -1,
       "dB\xC2\xB5"
       "V/m"},  // a field strength spelt out
      {"dBuvpermeter", -1,
       "dB\xC2\xB5"
       "v/m"},
      {"uV", -1, "\xC2\xB5V"},
      {"Amp", -1, ""},
      {"Hertz", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    int decades = -1;
    std::string name;
    EXPECT_EQ(curve_x_unit(c.word, decades), c.x_decades >= 0) << c.word;
    if (c.x_decades >= 0) {
      EXPECT_EQ(decades, c.x_decades) << c.word;
    }
    EXPECT_EQ(curve_y_unit(c.word, name), !c.y_name.empty()) << c.word;
    if (!c.y_name.empty()) {
      EXPECT_EQ(name, c.y_name) << c.word;
    }
  }
  EXPECT_TRUE(curve_same_y_unit("dB\xC2\xB5V", "DB\xC2\xB5V"));
  EXPECT_FALSE(curve_same_y_unit("dBm", "dB\xC2\xB5V"));
}

// One curve walked along rising X: its points, steps, the log10 line between
// points, and no value outside its span.
TEST(EnvelopeGrid, ValueAlongRisingX) {
  const curve_points curve{{10, 100, 100, 1000}, {0, 4, 6, 26}};
  struct Case {
    double x;
    bool covered;
    double y;
  };
  const Case cases[] = {
      {5, false, 0},
      {10, true, 0},
      {std::sqrt(1000.0), true, 0 + (4 - 0) * ((std::log10(std::sqrt(1000.0)) - 1) / 1)},
      {100, true, 6},                        // a step: the larger of the two
      {std::sqrt(1e5), true, 6 + 20 * 0.5},  // halfway in log10 from the step's last point
      {1000, true, 26},
      {1001, false, 0},
  };
  curve_cursor cursor;
  for (const Case& c : cases) {
    double y = -1;
    EXPECT_EQ(curve_value_at(curve, cursor, c.x, y), c.covered) << c.x;
    if (c.covered) {
      EXPECT_DOUBLE_EQ(y, c.y) << c.x;
    }
  }
}

TEST(EnvelopeGrid, UnionHoldsEveryXOnceRising) {
  const std::vector<curve_points> curves{{{1, 3, 5}, {0, 0, 0}}, {{2, 3, 9}, {0, 0, 0}}};
  EXPECT_EQ(curve_union_grid(curves), (std::vector<double>{1, 2, 3, 5, 9}));
}

}  // namespace

// The unit of corrected levels: what a factor per metre makes of a
// reading, and what --to-dbuv makes of dBm.
TEST(curve_correction, unit_of_corrected_levels) {
  curve_correction per_metre, loss, gain_per_metre;
  per_metre.y_unit = "dB/m";
  loss.y_unit = "dB";
  gain_per_metre.y_unit = "dB(1/m)";
  gain_per_metre.sign = -1;
  struct Case {
    const char* reading;
    std::vector<curve_correction> files;
    bool to_dbuv;
    const char* want;
  };
  const Case cases[] = {
      {"dBµV", {per_metre, loss}, false, "dBµV/m"},
      {"dBµA", {per_metre}, false, "dBµA/m"},
      {"dBm", {per_metre}, true, "dBµV/m"},      // dBm + 107 = dBµV, then per metre
      {"dBµV/m", {per_metre}, false, "dBµV/m"},  // already a field strength
      {"dBµV", {loss, gain_per_metre}, false, "dBµV"},
      {"", {per_metre}, false, ""},  // unknown stays unknown
      {"", {}, true, "dBµV"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(curve_corrected_unit(c.reading, c.files, c.to_dbuv), c.want) << c.reading;
}

// Correction files: the value between rows (linear in log X), X scaled to
// the curves' unit, and where a file ends.
TEST(curve_correction, values_units_and_span) {
  curve_correction c;
  std::string error;
  ASSERT_TRUE(curve_parse_correction("Frequency (GHz),AF [dB/m]\n0.03,10\n3,30\n", c, error))
      << error;
  EXPECT_EQ(c.x_unit, "GHz");
  EXPECT_EQ(c.y_unit, "dB/m");
  curve_correction_unit(c, "MHz");
  const std::vector<curve_correction> cs = {c};
  double db = 0;
  ASSERT_TRUE(curve_correction_at(cs, 300, db));
  EXPECT_DOUBLE_EQ(db, 20);  // one decade of two: halfway
  ASSERT_TRUE(curve_correction_at(cs, 30, db));
  EXPECT_DOUBLE_EQ(db, 10);
  EXPECT_FALSE(curve_correction_at(cs, 29.9, db));
  EXPECT_FALSE(curve_correction_at(cs, 3001, db));
  EXPECT_EQ(curve_correction_uncovered(cs, 30, 3000), 0u + cs.size());
  EXPECT_EQ(curve_correction_uncovered(cs, 30, 3001), 0u);
  // Within a relative 1e-9 of an end, an X computed or converted an ulp or
  // two outside it is covered and takes the end's dB; beyond, it is not.
  const double below = 30 * (1 - 0.9e-9), above = 3000 * (1 + 0.9e-9);
  ASSERT_TRUE(curve_correction_at(cs, below, db));
  EXPECT_EQ(db, 10);
  ASSERT_TRUE(curve_correction_at(cs, above, db));
  EXPECT_EQ(db, 30);
  EXPECT_EQ(curve_correction_uncovered(cs, below, above), cs.size());
  EXPECT_FALSE(curve_correction_at(cs, 30 * (1 - 1.1e-9), db));
  EXPECT_EQ(curve_correction_uncovered(cs, 30, 3000 * (1 + 1.1e-9)), 0u);
}
