// The peak table's frequencies: the unit of the span's middle and the
// decimals of its row step, worked out by hand for each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_table.h"

namespace {

// Rows from `low` to `high` in steps of `step` (X only).
std::vector<report_row> grid(long double low, long double high, long double step) {
  std::vector<report_row> rows;
  for (long double x = low; x <= high * (1 + 1e-12L); x += step) {
    report_row r;
    r.x_value = x;
    rows.push_back(r);
  }
  return rows;
}

TEST(report_table, frequencies_in_the_spans_unit_with_the_digits_its_step_needs) {
  struct Case {
    const char* what;
    std::vector<report_row> rows;
    std::string x_unit;
    long double x;
    std::string_view unit, text;
  };
  const Case cases[] = {
      // A receiver's 7.5 kHz steps, written in Hz: 0.0075 MHz needs 4 decimals.
      {"receiver", grid(4.5e6L, 5e6L, 7500), "Hz", 4717500, "MHz", "4.7175"},
      {"62.5 kHz steps", grid(134e6L, 136e6L, 62500), "Hz", 134962500, "MHz", "134.9625"},
      // Uneven rows: the smallest step (135 MHz) needs no decimals.
      {"uneven", {{"", "", 30e6L}, {"", "", 165e6L}, {"", "", 1e9L}}, "Hz", 165e6L, "MHz", "165"},
      // Conducted, 150 kHz to 30 MHz: the middle (2.1 MHz) gives MHz.
      {"conducted", grid(0.15L, 30, 0.0045L), "MHz", 0.15L, "MHz", "0.1500"},
      {"kHz span", grid(9000, 150000, 200), "Hz", 9000, "kHz", "9.0"},
      {"GHz span", grid(1, 6, 0.001L), "GHz", 2.45L, "GHz", "2.450"},
      // No frequency unit: X as read, in its own unit.
      {"no unit", grid(200, 1100, 0.5L), "", 1100, "", "1100.0"},
      {"other unit", grid(1, 3, 1), "m", 2, "m", "2"},
      {"one row", grid(7, 7, 1), "MHz", 7, "MHz", "7"},
      // Beyond what fixed decimals write readably: the shortest text.
      {"huge", {{"", "", 1}, {"", "", 1e300L}}, "", 1e300L, "", "1e+300"},
  };
  for (const Case& c : cases) {
    const report_frequency_format f = report_frequency_format_of(c.rows, c.x_unit);
    EXPECT_EQ(f.unit, c.unit) << c.what;
    EXPECT_EQ(report_frequency_text(f, c.x), c.text) << c.what;
  }
}

}  // namespace
