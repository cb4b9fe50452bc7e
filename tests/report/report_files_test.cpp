// The report's files: what it reads (never blocking, never too much) and
// the page's new files, which leave nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "report/report_files.h"

namespace fs = std::filesystem;

namespace {

class report_files : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wcreport-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code e;
    fs::remove_all(dir, e);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }
};

TEST_F(report_files, reads_only_regular_files_up_to_the_size) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: an ordinary open would hang
  fs::create_directory(dir / "folder");
  std::ofstream(path("small")) << "200,30\n";
  for (const char* name : {"at-limit", "over-limit"}) std::ofstream(path(name)).close();
  fs::resize_file(path("at-limit"), report_max_file_bytes);  // sparse: no disk used
  fs::resize_file(path("over-limit"), report_max_file_bytes + 1);
  struct Case {
    const char* name;
    report_read_code want;
  };
  const Case cases[] = {
      {"small", report_read_ok},           {"at-limit", report_read_ok},
      {"over-limit", report_read_refused}, {"fifo", report_read_refused},
      {"folder", report_read_refused},     {"missing", report_read_missing},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    std::string reason;
    EXPECT_EQ(report_read_file(path(c.name), text, reason), c.want) << c.name;
    if (c.want == report_read_ok) {
      EXPECT_EQ(text.size(), fs::file_size(dir / c.name)) << c.name;
    } else {
      EXPECT_EQ(text, "") << c.name;
      EXPECT_NE(reason, "") << c.name;
    }
  }
}

TEST_F(report_files, page_files_replace_the_target_or_leave_nothing) {
  const std::string target = path("page.html");
  std::ofstream(target) << "old";
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);

  report_page_file page;
  ASSERT_TRUE(report_page_open(page, target));
  report_page_head(page, "<head>");
  report_page_section(page, "<one>");
  report_page_section(page, "<two>");
  report_page_discard(page);  // a stopped run
  EXPECT_EQ(entries(), 1u);
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");

  ASSERT_TRUE(report_page_open(page, target));
  report_page_head(page, "<head>");
  report_page_section(page, "<one>");
  report_page_head(page, "<summary end>");
  report_page_section(page, "<two>");
  ASSERT_TRUE(report_page_commit(page, "<end>", target));
  EXPECT_EQ(entries(), 1u);
  std::ifstream written(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
            "<head><summary end><one><two><end>");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);  // the bits the old page had
}

TEST_F(report_files, names_climb_no_higher_than_their_drive) {
  // W: is dir/drive; the list is in W:\data. A decoy above the drive must
  // never be found.
  fs::create_directories(dir / "drive" / "data");
  for (const char* name : {"drive/A.CSV", "drive/data/B.CSV", "A.CSV"})
    std::ofstream(dir / name) << "1,1\n";
  const std::string data = (dir / "drive" / "data").string();
  ASSERT_EQ(setenv("WCMERGE_DRIVE_W", (dir / "drive").c_str(), 1), 0);
  const fs::path drive = fs::weakly_canonical(dir / "drive");
  struct Case {
    std::string_view name;
    fs::path want;  // "" for not found
  };
  const Case cases[] = {
      {"..\\A.CSV", drive / "A.CSV"},
      {"..\\..\\..\\A.CSV", drive / "A.CSV"},      // held at the top of the drive
      {"x\\..\\b.csv", drive / "data" / "B.CSV"},  // taken by name: x need not exist
      {"../data/./B.CSV", drive / "data" / "B.CSV"},
      {"..\\..\\data\\C.CSV", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(report_find_file(data, c.name), c.want.empty() ? "" : c.want.string()) << c.name;
  // Without the setting, the drive is the root: the decoy is found.
  unsetenv("WCMERGE_DRIVE_W");
  EXPECT_EQ(report_find_file(data, "..\\..\\A.CSV"),
            (fs::weakly_canonical(dir) / "A.CSV").string());
}

}  // namespace
