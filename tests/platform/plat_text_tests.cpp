// Line ends of the text the tool writes (platform/plat_text.h): what an
// LF becomes with Windows's CR LF, worked out by hand, and Linux's LF
// leaving text as it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/plat_text.h"

namespace {

TEST(PlatText, EachLfGetsItsCrOnce) {
  struct Case {
    std::string_view before;  // what `out` holds already
    std::string_view text;
    std::string_view want;  // `out` afterwards
  };
  const Case cases[] = {
      // Lines, an unended last line, empty lines.
      {"", "1,6\n2,7\n", "1,6\r\n2,7\r\n"},
      {"", "a\nb", "a\r\nb"},
      {"", "\n\n", "\r\n\r\n"},
      {"", "", ""},
      // A CR already there is the line end's: never doubled.
      {"", "a\r\nb\n", "a\r\nb\r\n"},
      {"x\r", "\nb\n", "x\r\nb\r\n"},
      // A CR alone is no line end and stays alone.
      {"", "a\rb", "a\rb"},
      // What `out` held keeps its bytes.
      {"kept\n", "c\n", "kept\nc\r\n"},
  };
  for (const Case& c : cases) {
    std::string out(c.before);
    plat_text_append(out, c.text, "\r\n");
    EXPECT_EQ(out, c.want) << testing::PrintToString(std::string(c.text));
  }
}

TEST(PlatText, LfLineEndsLeaveTextAsItIs) {
  std::string out = "x\r";
  plat_text_append(out, "\na\r\nb\n", "\n");
  EXPECT_EQ(out, "x\r\na\r\nb\n");
  EXPECT_EQ(plat_line_end, "\n");  // this build is Linux's
  EXPECT_EQ(plat_stdout_line_end(), "\n");
}

}  // namespace
