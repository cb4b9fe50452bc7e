// The report command on real files in a private folder: the page it
// writes, the notes of groups it cannot show, and the errors that stop it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/merge_rules.h"
#include "report/report_curve.h"
#include "report/report_main.h"
#include "report/report_section.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A curve of merge_rows_per_curve rows, X from 200 in steps of 0.5, Y = base
// plus a peak of `peak` at row `peak_row`.
std::string curve_text(double base, int peak_row, double peak) {
  std::string text;
  char line[64];
  for (int r = 0; r < merge_rows_per_curve; ++r) {
    std::snprintf(line, sizeof line, "%.1f,%.2f\r\n", 200 + 0.5 * r,
                  base + (r == peak_row ? peak : 0));
    text += line;
  }
  return text;
}

class report_command : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wcreport-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // Group A: curve 2 peaks at 35 on row 100 (X 250), the rest stays at 10 to 13.
    // The files are written in lower case: the report finds them ignoring case.
    write_all(dir / "a_pos01b.csv", curve_text(10, 0, 0));
    write_all(dir / "A_POS02B.CSV", curve_text(11, 100, 24));
    write_all(dir / "A_POS03B.CSV", curve_text(12, 0, 0));
    write_all(dir / "A_POS04B.CSV", curve_text(13, 0, 0));
    write_all(dir / "a-wc.csv", curve_text(13, 100, 22));  // 13 + 22 = 35: what the merge writes
    // Group B: curves, but no output yet.
    for (int i = 1; i <= 4; ++i)
      write_all(dir / ("B_POS0" + std::to_string(i) + "B.CSV"), curve_text(10, 0, 0));
    write_all(dir / "LIST.CSV",
              "A_POS01A.CSV,A_POS02A.CSV,A_POS03A.CSV,A_POS04A.CSV\r\n"
              "B_POS01A.CSV,B_POS02A.CSV,B_POS03A.CSV,B_POS04A.CSV\r\n");
    write_all(dir / "limit.csv", "150,30\n250,30\n250,40\n1200,40\n");
  }

  void TearDown() override {
    std::error_code e;
    fs::remove_all(dir, e);
  }

  // Runs "report args..."; `errors` gets what it wrote to standard error.
  int run(std::vector<std::string> args, std::string& errors) {
    args.insert(args.begin(), "report");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    int status = report_main(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    errors = ::testing::internal::GetCapturedStderr();
    return status;
  }

  std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(report_command, page_with_plot_tables_and_notes) {
  const std::string output_before = read_all(dir / "a-wc.csv");
  std::string errors;
  // Group A is over the limit (3 wins over group B, which is not shown: 4).
  ASSERT_EQ(run({path("LIST.CSV"), "--limit", path("limit.csv")}, errors), 3) << errors;
  EXPECT_EQ(errors, "");
  const std::string page = read_all(dir / "LIST-report.html");

  // Group A: a plot with the worst case, four curves and the limit, each a path.
  for (int plot = 1; plot <= 6; ++plot) {
    const std::string id = "id=\"p1-gnuplot_plot_" + std::to_string(plot) + "\"";
    size_t at = page.find(id);
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_NE(page.find("<path", at), std::string::npos) << id;
  }
  EXPECT_EQ(page.find("p1-gnuplot_plot_7"), std::string::npos);
  // Rows won: curve 4 holds every row but the peak, which curve 2 supplies.
  EXPECT_NE(page.find("<td>A_POS02B.CSV</td><td class=\"n\">1</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>A_POS04B.CSV</td><td class=\"n\">1,800</td>"), std::string::npos);
  // At the step X 250 the lower level (30) holds: the peak is 5 over it.
  EXPECT_NE(
      page.find("<tr class=\"over\"><td class=\"n\">250.0</td><td class=\"n\">35.00</td>"
                "<td class=\"n\">30.00</td><td class=\"n\">-5.00</td><td>2: A_POS02B.CSV</td>"),
      std::string::npos);
  // The summary: A fails by 5; B is not shown, and its section says why.
  EXPECT_NE(page.find("<td>A-WC.CSV</td><td class=\"n\">1,801</td><td class=\"n\">-5.00</td>"
                      "<td class=\"fail\">fail</td>"),
            std::string::npos);
  EXPECT_NE(page.find("Output B-WC.CSV is missing."), std::string::npos);
  EXPECT_EQ(page.find("p2-gnuplot"), std::string::npos);
  // A page that stands alone, and the outputs it read are left as they were.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(read_all(dir / "a-wc.csv"), output_before);
  EXPECT_FALSE(fs::exists(dir / "B-WC.CSV"));
}

TEST_F(report_command, names_from_outside_are_escaped) {
  // Group 1 is drawn (its names reach gnuplot and the tables); group 2 has
  // a missing curve (its name reaches the note).
  for (int i = 1; i <= 4; ++i)
    write_all(dir / ("<b>&'_POS0" + std::to_string(i) + "B.CSV"), curve_text(10, 0, 0));
  write_all(dir / "<b>&'-WC.CSV", curve_text(10, 0, 0));
  write_all(
      dir / "LIST.CSV",
      "\"<b>&'_POS01A.CSV\",\"<b>&'_POS02A.CSV\",\"<b>&'_POS03A.CSV\",\"<b>&'_POS04A.CSV\"\r\n"
      "\"<i>_POS01A.CSV\",A_POS02A.CSV,A_POS03A.CSV,A_POS04A.CSV\r\n");
  std::string errors;
  // Group 2 is not shown: 4.
  ASSERT_EQ(run({path("LIST.CSV"), "--output", path("out.html")}, errors), 4) << errors;
  const std::string page = read_all(dir / "out.html");
  EXPECT_NE(page.find("p1-gnuplot_plot_5"), std::string::npos);  // drawn
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;b&gt;&amp;&#39;_POS03B.CSV</td>"), std::string::npos);
  EXPECT_NE(page.find("Curve &lt;i&gt;_POS01B.CSV is missing."), std::string::npos);
}

TEST_F(report_command, a_group_is_noted_where_the_merge_stops) {
  // The merge opens the four curves, then reads them a row at a time, curve
  // 1 to 4, and compares the row's X texts: the note names what it meets
  // first, not the first curve with a fault.
  const auto rows_of = [](const std::string& text, int rows) {
    size_t at = 0;
    for (int r = 0; r < rows; ++r) at = text.find('\n', at) + 1;
    return text.substr(0, at);
  };
  const std::string whole = curve_text(10, 0, 0);
  std::string mismatch = whole;
  mismatch.replace(mismatch.find("204.5,"), 6, "204.50,");  // row 10
  struct Case {
    const char* what;
    std::array<std::string, 4> curves;  // "" for a missing file
    std::string note;
  };
  const Case cases[] = {
      {"X differs before a curve ends",
       {whole, mismatch, rows_of(whole, 500), whole},
       "X values are not the same at row 10 (204.5, 204.50, 204.5, 204.5); the merge stops there."},
      {"the curve that ends first",
       {rows_of(whole, 1000), rows_of(whole, 500), whole, whole},
       "Curve C_POS02B.CSV has 500 rows, the merge needs 1,801."},
      {"of two ending at one row, the earlier",
       {whole, rows_of(whole, 700), whole, rows_of(whole, 700)},
       "Curve C_POS02B.CSV has 700 rows, the merge needs 1,801."},
      {"a missing curve before a short one",
       {rows_of(whole, 500), whole, "", whole},
       "Curve C_POS03B.CSV is missing."},
  };
  for (const Case& c : cases) {
    report_group group;
    group.item_count = merge_curves_per_group;
    group.output_name = "C-WC.CSV";
    for (int i = 0; i < merge_curves_per_group; ++i) {
      group.curve_names[i] = "C_POS0" + std::to_string(i + 1) + "B.CSV";
      fs::remove(dir / group.curve_names[i]);
      if (!c.curves[i].empty()) write_all(dir / group.curve_names[i], c.curves[i]);
    }
    const report_section s = report_load_section(dir.string(), group, merge_rows_per_curve);
    EXPECT_EQ(s.note, c.note) << c.what;
    EXPECT_EQ(s.stop, "") << c.what;
  }
}

TEST_F(report_command, errors_stop_with_one_line) {
  write_all(dir / "short-limit.csv", "300,30\n1200,40\n");
  write_all(dir / "bad-limit.csv", "150,30\n250;30\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{}, 2, "no list file"},
      {{path("LIST.CSV"), "--colour"}, 2, "unknown option --colour"},
      {{path("LIST.CSV"), "--limit"}, 2, "--limit needs a file name"},
      {{path("NOLIST.CSV")}, 1, "cannot read the list file"},
      {{"--", "--limit"}, 1, "cannot read the list file --limit"},  // after --, not an option
      {{path("LIST.CSV"), "--limit", path("none.csv")}, 1, "cannot read the limit file"},
      {{path("LIST.CSV"), "--limit", path("bad-limit.csv")}, 1, "line 2: expected X,level"},
      {{path("LIST.CSV"), "--limit", path("short-limit.csv")},
       1,
       "runs from 300 to 1200, which does not cover X 200 to 1100 of A-WC.CSV"},
      {{path("LIST.CSV"), "--output", path("a-wc.csv")}, 1, "would replace"},
      {{path("LIST.CSV"), "--output", path("A-WC.CSV")},
       1,
       "would replace"},  // found ignoring case
      {{path("LIST.CSV"), "--output", path("list.csv")}, 1, "would replace"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(run(c.args, errors), c.status) << c.says;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;  // one line
  }
  EXPECT_FALSE(fs::exists(dir / "LIST-report.html"));
}

TEST_F(report_command, without_gnuplot_says_how_to_install_it) {
  const char* saved = std::getenv("PATH");
  const std::string old_path = saved ? saved : "";
  setenv("PATH", dir.c_str(), 1);  // a folder without gnuplot
  std::string errors;
  const int status = run({path("LIST.CSV")}, errors);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(
      errors,
      "wcmerge report: gnuplot is not installed; install it with: apt-get install gnuplot-nox\n");
}

}  // namespace
