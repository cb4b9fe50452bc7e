// The test record's "key: value" lines.
#include <gtest/gtest.h>

#include "report/report_info.h"

namespace {

using info_rows = std::vector<std::pair<std::string, std::string>>;

// A byte order mark, a "#" line, a blank line and mixed CR LF and LF endings yield no rows, and a
// repeated key becomes a second row.
TEST(report_info, keys_in_the_order_written) {
  info_rows info;
  std::string error;
  ASSERT_TRUE(report_parse_info(
      "\xef\xbb\xbf# lab record\r\nEUT: Power supply PS-12\r\n\r\nserial:  0042 \r\nnotes:\n"
      "Test site: OATS 3 m: ground plane\nEUT: second unit",
      info, error))
      << error;
  // "  0042 " is trimmed to "0042", and "notes:" with nothing after it gives an empty value.
  const info_rows want = {{"EUT", "Power supply PS-12"},
                          {"serial", "0042"},
                          {"notes", ""},
                          {"Test site", "OATS 3 m: ground plane"},  // split at the first ':'
                          {"EUT", "second unit"}};
  EXPECT_EQ(info, want);
}

TEST(report_info, lines_without_a_key_are_refused) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A colon alone is not enough: an empty key is refused too, and errors count lines from 1.
  const Case cases[] = {{"EUT: x\nno colon here\n", "line 2: expected key: value"},
                        {": value\n", "line 1: expected key: value"}};
  for (const Case& c : cases) {
    info_rows info;
    std::string error;
    EXPECT_FALSE(report_parse_info(c.text, info, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
