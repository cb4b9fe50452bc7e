// The page's address given to the browser that prints it: a file: URI of
// a Linux path or of a Windows path with its drive.
#include <gtest/gtest.h>

#include <string>

#include "report/report_pdf.h"

namespace {

TEST(report_pdf, FileUriOfEitherSystemsPath) {
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      // Linux: the path after "file://", its one slash the third.
      {"/tmp/r.html", "file:///tmp/r.html"},
      {"/a b/50%.html", "file:///a%20b/50%25.html"},
      {"/a:b/#1?.html", "file:///a%3Ab/%231%3F.html"},
      {"/a\\b.html", "file:///a%5Cb.html"},
      // Windows: "file:///" and the drive, its colon kept, backslashes as
      // slashes; UTF-8 bytes each encoded.
      {"C:\\Lab 1\\r.html", "file:///C:/Lab%201/r.html"},
      {"z:/tmp/r.html", "file:///z:/tmp/r.html"},
      {"D:\\Pr\xC3\xBC"
       "fung\\r.html",
       "file:///D:/Pr%C3%BCfung/r.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(report_file_uri(c.path), c.want) << c.path;
}

}  // namespace
