// The curve pipeline on hand-made curves: the worst case with its ties,
// spans, own rows, stages and a sink that stops; the unit check; a set of
// curve files opened with the unit shift and the one refusal line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curves/curve_set.h"
#include "curves/curve_worst.h"

namespace {

// Keeps every row it is handed, as "x:winner:y"; stops after `stop_after`.
class record_sink : public curve_sink {
 public:
  std::vector<std::string> rows;
  size_t stop_after = SIZE_MAX;
  bool row(const curve_worst_row& r) override {
    rows.push_back(std::to_string(static_cast<int>(r.x)) + ":" + std::to_string(r.winner) + ":" +
                   std::to_string(r.y).substr(0, std::to_string(r.y).find('.') + 2));
    return rows.size() < stop_after;
  }
};

// Adds `db` to every curve that takes part.
class add_stage : public curve_stage {
 public:
  explicit add_stage(double db, size_t only = SIZE_MAX) : db_(db), only_(only) {}
  void apply(double, std::vector<double>& ys, const std::vector<char>& takes_part) override {
    for (size_t i = 0; i < ys.size(); ++i)
      if (takes_part[i] && (only_ == SIZE_MAX || i == only_)) ys[i] += db_;
  }

 private:
  double db_;
  size_t only_;
};

TEST(curve_worst, largest_where_curves_take_part_ties_keep_the_earlier) {
  // a: flat 5 from 10 to 1000; b: 5 at 10, 9 at 1000 (so 7 at 100, linear
  // in log X), c: only 20 to 50, at 8 (the largest there).
  const std::vector<curve_points> curves = {
      {{10, 1000}, {5, 5}}, {{10, 1000}, {5, 9}}, {{20, 50}, {8, 8}}};
  struct Case {
    const char* what;
    std::vector<double> grid;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a tie at 10 keeps a; c takes part only in its span",
       {10, 30, 100, 1000},
       {"10:0:5.0", "30:2:8.0", "100:1:7.0", "1000:1:9.0"}},
      {"an X no curve covers gives no row", {1, 10, 2000}, {"10:0:5.0"}},
  };
  for (const Case& c : cases) {
    record_sink sink;
    EXPECT_TRUE(curve_worst(curves, c.grid, -1, {}, sink));
    EXPECT_EQ(sink.rows, c.want) << c.what;
  }
}

TEST(curve_worst, own_rows_stages_and_a_sink_that_stops) {
  // A step in the first curve: 1 then 7 at X 10. On its own rows each row
  // gives its own Y; resampled, X 10 gives the larger twice.
  const std::vector<curve_points> curves = {{{10, 10, 100}, {1, 7, 1}}, {{10, 100}, {3, 3}}};
  const std::vector<double> grid = curves[0].x;
  record_sink own, resampled;
  curve_worst(curves, grid, 0, {}, own);
  curve_worst(curves, grid, -1, {}, resampled);
  EXPECT_EQ(own.rows, (std::vector<std::string>{"10:1:3.0", "10:0:7.0", "100:1:3.0"}));
  EXPECT_EQ(resampled.rows, (std::vector<std::string>{"10:0:7.0", "10:0:7.0", "100:1:3.0"}));

  // Stages run in order before the largest is taken: +5 on the second
  // curve makes it win at 10 (8 against 7), then +1 on all (9).
  add_stage second(5, 1), all(1);
  record_sink staged;
  curve_worst(curves, {10, 100}, -1, {&second, &all}, staged);
  EXPECT_EQ(staged.rows, (std::vector<std::string>{"10:1:9.0", "100:1:9.0"}));

  record_sink stops;
  stops.stop_after = 1;
  EXPECT_FALSE(curve_worst(curves, grid, -1, {}, stops));
  EXPECT_EQ(stops.rows.size(), 1u);
}

TEST(curve_units, stated_level_units_agree_whatever_way_written) {
  const struct {
    const char* a;
    const char* b;
    bool agree;
  } cases[] = {
      {"dBuV", "dB\xC2\xB5V", true},
      {"dBuV/m", "dBuVPerMeter", true},
      {"DBUV", "dbuv", true},
      {"", "dBm", true},       // not stated
      {"Level", "dBm", true},  // no level unit: not stated
      {"dBm", "dBuV", false},
      {"dBuV", "dBuV/m", false},
      {"dB\xC2\xB5V",
       "dB\xC2\xB5"
       "A",
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(curve_y_units_agree(c.a, c.b), c.agree) << c.a << " " << c.b;
}

class curve_open_files : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("curves-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(curve_open_files, x_in_the_first_curves_unit_and_one_y_unit) {
  const std::string a = write("a.csv", "Frequency [MHz],Level [dBuV]\n1.5,20\n");
  const std::string b = write("b.csv", "Frequency [kHz],Level [dBuV]\n1500,30\n");
  const std::string n = write("n.csv", "1.5,40\n");  // states no unit
  curve_set set;
  std::string refusal;
  std::vector<std::string> notes;
  ASSERT_TRUE(curve_open({a, b, n}, 1, {}, set, refusal, &notes)) << refusal;
  EXPECT_EQ(set.x_unit, "MHz");
  EXPECT_EQ(set.y_unit, "dB\xC2\xB5V");
  EXPECT_EQ(set.y_source, a + " line 1");
  curve_row row;
  ASSERT_TRUE(curve_next(*set.readers[1], row));
  EXPECT_EQ(row.x, 1.5);  // 1500 kHz read as 1.5 MHz, rounded once
  EXPECT_EQ(notes.back(), b + ": X converted from kHz to MHz");
}

TEST_F(curve_open_files, refusals_in_one_line) {
  const std::string a = write("a.csv", "Frequency [MHz],Level [dBuV]\n1.5,20\n");
  const std::string m = write("m.csv", "x\ny\nFrequency [MHz],Level [dBm]\n1.5,-80\n");
  const std::string bad = write("bad.csv", "no numbers here\n");
  curve_set set;
  std::string refusal;
  EXPECT_FALSE(curve_open({a, m}, 1, {}, set, refusal));
  EXPECT_EQ(refusal, m + " line 3: Y is in dBm, but " + a + " line 1 has dB\xC2\xB5V");
  EXPECT_EQ(set.failed, -1);
  EXPECT_FALSE(curve_open({a, bad}, 1, {}, set, refusal));
  EXPECT_EQ(set.failed, 1);
  EXPECT_EQ(refusal.rfind(bad + " ", 0), 0u) << refusal;
}

}  // namespace
