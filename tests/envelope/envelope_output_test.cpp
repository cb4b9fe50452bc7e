// The output file when the disk fails it: a write, the data's sync, the
// rename and the folder's sync each refused with the output's name and the
// system's reason, no temporary left, and up to the rename the output as
// it was. Faults are injected at the platform's seam (plat_whole_fail_next).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "envelope/envelope_merge.h"
#include "platform/plat_fs.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class EnvelopeOutput : public scratch_folder_test {};

TEST_F(EnvelopeOutput, DiskFailuresAreRefusedWithTheReason) {
  struct Case {
    plat_whole_op op;
    int error;
    const char* output_after;
  };
  const Case cases[] = {
      {plat_whole_op::write, ENOSPC, "old\n"},
      {plat_whole_op::sync, EIO, "old\n"},
      {plat_whole_op::rename, EACCES, "old\n"},
      // after the rename: the output is the new file, but the run says
      // that its name may not survive a power cut
      {plat_whole_op::sync_folder, EIO, "30,2\n40,5\n"},
  };
  put("a.csv", "30,1\n40,5\n");
  put("b.csv", "30,2\n40,3\n");
  envelope_options o;
  o.curves = {path("a.csv"), path("b.csv")};
  o.output = path("out.csv");
  for (const Case& c : cases) {
    put("out.csv", "old\n");
    plat_whole_fail_next(c.op, c.error);
    std::string error;
    EXPECT_FALSE(envelope_merge(o, error)) << c.error;
    EXPECT_EQ(error, o.output + ": cannot be written (" + std::strerror(c.error) + ")");
    EXPECT_EQ(text("out.csv"), c.output_after) << c.error;
    EXPECT_EQ(names(), (std::set<std::string>{"a.csv", "b.csv", "out.csv"})) << c.error;
  }
  std::string error;
  EXPECT_TRUE(envelope_merge(o, error)) << error;
  EXPECT_EQ(text("out.csv"), "30,2\n40,5\n");
  // a temporary that cannot be made: the message the command always gave
  plat_whole_fail_next(plat_whole_op::create, EACCES);
  EXPECT_FALSE(envelope_merge(o, error));
  EXPECT_EQ(error, o.output + ": cannot create a file in its folder");
}

}  // namespace
