// The shipped limits against the standards' tables, typed in here once, and
// how --limit NAME finds them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "report/report_files.h"
#include "report/report_library.h"
#include "report/report_limit.h"

namespace {

// One band of a standard's table: from `low` to `high` MHz the level runs
// from `at_low` to `at_high` linearly in log f (equal for a flat band).
struct band {
  double low, high, at_low, at_high;
};

struct standard_limit {
  std::string file;      // the shipped file's name without ".csv"
  const char* detector;  // QP, AV or PK
  std::vector<band> bands;
};

double db_uv(double microvolts) { return 20 * std::log10(microvolts); }  // uV/m to dBuV/m

// The published tables. Conducted levels in dBuV, radiated in dBuV/m.
std::vector<standard_limit> standard_tables() {
  // Mains conducted, 150 kHz to 30 MHz: the same numbers in CISPR 11
  // (group 1), CISPR 32 and FCC 15.107.
  const std::vector<band> cond_a_qp = {{0.15, 0.5, 79, 79}, {0.5, 30, 73, 73}};
  const std::vector<band> cond_a_av = {{0.15, 0.5, 66, 66}, {0.5, 30, 60, 60}};
  const std::vector<band> cond_b_qp = {{0.15, 0.5, 66, 56}, {0.5, 5, 56, 56}, {5, 30, 60, 60}};
  const std::vector<band> cond_b_av = {{0.15, 0.5, 56, 46}, {0.5, 5, 46, 46}, {5, 30, 50, 50}};
  // Radiated, 30 MHz to 1 GHz, quasi-peak (CISPR 11 group 1 and CISPR 32).
  const std::vector<band> rad_a_10m = {{30, 230, 40, 40}, {230, 1000, 47, 47}};
  const std::vector<band> rad_a_3m = {{30, 230, 50, 50}, {230, 1000, 57, 57}};
  const std::vector<band> rad_b_10m = {{30, 230, 30, 30}, {230, 1000, 37, 37}};
  const std::vector<band> rad_b_3m = {{30, 230, 40, 40}, {230, 1000, 47, 47}};
  std::vector<standard_limit> all;
  for (const char* standard : {"cispr11", "cispr32"}) {
    const std::string s = standard;
    for (auto [suffix, detector, bands] :
         {std::tuple{"-a-cond-qp", "QP", cond_a_qp}, std::tuple{"-a-cond-av", "AV", cond_a_av},
          std::tuple{"-b-cond-qp", "QP", cond_b_qp}, std::tuple{"-b-cond-av", "AV", cond_b_av},
          std::tuple{"-a-rad-10m", "QP", rad_a_10m}, std::tuple{"-a-rad-3m", "QP", rad_a_3m},
          std::tuple{"-b-rad-10m", "QP", rad_b_10m}, std::tuple{"-b-rad-3m", "QP", rad_b_3m}}) {
      all.push_back({s + suffix, detector, bands});
    }
  }
  // CISPR 32 above 1 GHz at 3 m.
  all.push_back({"cispr32-a-rad-1g-3m-av", "AV", {{1000, 3000, 56, 56}, {3000, 6000, 60, 60}}});
  all.push_back({"cispr32-a-rad-1g-3m-pk", "PK", {{1000, 3000, 76, 76}, {3000, 6000, 80, 80}}});
  all.push_back({"cispr32-b-rad-1g-3m-av", "AV", {{1000, 3000, 50, 50}, {3000, 6000, 54, 54}}});
  all.push_back({"cispr32-b-rad-1g-3m-pk", "PK", {{1000, 3000, 70, 70}, {3000, 6000, 74, 74}}});
  // FCC 15.107 (conducted) and 15.109 (radiated, in uV/m).
  all.push_back({"fcc15-a-cond-qp", "QP", cond_a_qp});
  all.push_back({"fcc15-a-cond-av", "AV", cond_a_av});
  all.push_back({"fcc15-b-cond-qp", "QP", cond_b_qp});
  all.push_back({"fcc15-b-cond-av", "AV", cond_b_av});
  auto flat = [](double low, double high, double uv) {
    return band{low, high, db_uv(uv), db_uv(uv)};
  };
  all.push_back(
      {"fcc15-a-rad-10m",
       "QP",
       {flat(30, 88, 90), flat(88, 216, 150), flat(216, 960, 210), flat(960, 1000, 300)}});
  all.push_back(
      {"fcc15-b-rad-3m",
       "QP",
       {flat(30, 88, 100), flat(88, 216, 150), flat(216, 960, 200), flat(960, 1000, 500)}});
  // Above 1 GHz (15.109 with 15.35(b)): the limit above 960 MHz with an
  // average detector, and 20 dB more with a peak detector.
  all.push_back({"fcc15-b-rad-1g-3m-av", "AV", {flat(1000, 40000, 500)}});
  all.push_back({"fcc15-b-rad-1g-3m-pk", "PK", {{1000, 40000, db_uv(500) + 20, db_uv(500) + 20}}});
  all.push_back({"fcc15-a-rad-1g-10m-av", "AV", {flat(1000, 40000, 300)}});
  all.push_back({"fcc15-a-rad-1g-10m-pk", "PK", {{1000, 40000, db_uv(300) + 20, db_uv(300) + 20}}});
  return all;
}

report_limit shipped(const std::string& name) {
  const std::string path = std::string(WCMERGE_LIMITS_SOURCE) + "/" + name + ".csv";
  std::string text, error;
  report_limit limit;
  EXPECT_EQ(report_read_file(path, text, error), report_read_ok) << path << ": " << error;
  EXPECT_TRUE(report_parse_limit(text, limit, error)) << path << ": " << error;
  return limit;
}

TEST(report_library, every_shipped_limit_matches_its_standard) {
  const std::vector<standard_limit> tables = standard_tables();
  std::set<std::string> typed;
  for (const standard_limit& t : tables) typed.insert(t.file);
  // Every shipped file is checked here, and every table has its file.
  const std::vector<std::string> names = report_library_names(WCMERGE_LIMITS_SOURCE);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), typed);

  for (const standard_limit& t : tables) {
    SCOPED_TRACE(t.file);
    const report_limit limit = shipped(t.file);
    if (limit.points.empty()) continue;
    EXPECT_EQ(limit.detector, t.detector);
    EXPECT_FALSE(limit.name.empty());
    EXPECT_FALSE(limit.source.empty());
    EXPECT_EQ(limit.x_unit, "MHz");
    EXPECT_EQ(limit.y_unit, t.file.find("-cond-") != std::string::npos ? "dBuV" : "dBuV/m");
    EXPECT_DOUBLE_EQ(static_cast<double>(limit.points.front().x), t.bands.front().low);
    EXPECT_DOUBLE_EQ(static_cast<double>(limit.points.back().x), t.bands.back().high);
    // Levels in the files have two decimals (20 log10 of uV/m).
    constexpr double tolerance = 0.005;
    for (size_t i = 0; i < t.bands.size(); ++i) {
      const band& b = t.bands[i];
      // Corners: at a band's edge shared with the next, the lower level holds.
      double at_low = b.at_low, at_high = b.at_high;
      if (i > 0) at_low = std::min(at_low, t.bands[i - 1].at_high);
      if (i + 1 < t.bands.size()) at_high = std::min(at_high, t.bands[i + 1].at_low);
      EXPECT_NEAR(static_cast<double>(report_limit_at(limit, b.low)), at_low, tolerance) << b.low;
      EXPECT_NEAR(static_cast<double>(report_limit_at(limit, b.high)), at_high, tolerance)
          << b.high;
      // Inside: a quarter, half and three quarters of the way in log f.
      for (double q : {0.25, 0.5, 0.75}) {
        const double f = b.low * std::pow(b.high / b.low, q);
        EXPECT_NEAR(static_cast<double>(report_limit_at(limit, f)),
                    b.at_low + (b.at_high - b.at_low) * q, tolerance)
            << f;
      }
    }
  }
  // Two worked by hand: class B QP at 0.25 MHz is 66 - 10 * log(0.25/0.15) /
  // log(0.5/0.15) = 61.76; FCC class B at 100 MHz is 20 log10(150) = 43.52.
  EXPECT_NEAR(static_cast<double>(report_limit_at(shipped("cispr32-b-cond-qp"), 0.25)), 61.757,
              0.001);
  EXPECT_NEAR(static_cast<double>(report_limit_at(shipped("fcc15-b-rad-3m"), 100)), 43.52, 0.001);
}

TEST(report_library, detector_line_is_read_and_checked) {
  report_limit limit;
  std::string error;
  ASSERT_TRUE(report_parse_limit("# detector: qp\n# source: a table\n1,2\n", limit, error));
  EXPECT_EQ(limit.detector, "QP");
  EXPECT_EQ(limit.source, "a table");
  EXPECT_FALSE(report_parse_limit("1,2\n# detector: RMS\n2,2\n", limit, error));
  EXPECT_EQ(error, "line 2: the detector must be QP, AV or PK");
}

TEST(report_library, names_and_paths) {
  struct Case {
    const char* argument;
    bool name;
  };
  const Case cases[] = {{"cispr32-b-cond-qp", true},
                        {"FCC15-B-RAD-3M", true},
                        {"limit.csv", false},
                        {"limits/x", false},
                        {"-x", false},
                        {"", false},
                        {"a b", false},
                        {"..", false}};
  for (const Case& c : cases) EXPECT_EQ(report_is_library_name(c.argument), c.name) << c.argument;

  // Beside the executable first, then ../share/wcmerge/limits.
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() /
      ("wc_library_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  fs::create_directories(root / "share" / "wcmerge" / "limits");
  std::ofstream(root / "share" / "wcmerge" / "limits" / "my-limit.csv") << "1,2\n";
  std::ofstream(root / "share" / "wcmerge" / "limits" / "not a name.csv") << "1,2\n";
  const std::string exe = (root / "bin" / "wcmerge").string();
  const std::vector<std::string> folders = report_library_folders(exe);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], (root / "bin" / "limits").string());
  EXPECT_EQ(folders[1], (root / "share" / "wcmerge" / "limits").string());
  EXPECT_EQ(report_library_folder(exe), folders[1]);
  EXPECT_EQ(report_library_names(folders[1]), std::vector<std::string>{"my-limit"});
  std::string error;
  EXPECT_EQ(report_limit_path("my-limit", exe, error),
            (fs::path(folders[1]) / "my-limit.csv").string());
  EXPECT_EQ(report_limit_path("no-such", exe, error), "");
  EXPECT_NE(error.find("no limit file no-such, and no shipped limit of that name"),
            std::string::npos)
      << error;
  EXPECT_EQ(report_limit_path("./my-limit", exe, error), "./my-limit");  // a path stays a path
  fs::remove_all(root);
}

}  // namespace
