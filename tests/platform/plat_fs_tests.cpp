// Files written whole for the commands (platform/plat_whole_file.h) on the real
// system calls: temporaries that a later run recognises and removes once
// their writer is gone, never while it lives; a commit that syncs and
// fails cleanly at each step (injected faults); the stop signal's removal.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/plat_whole_file.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class PlatFs : public scratch_folder_test {};

// A leftover is a regular file of the very pattern "." + target + "." +
// digits + "-" + digits + ".tmp" that no one holds; anything else stays.
TEST_F(PlatFs, CreateRemovesLeftoversOfTheSameTargetOnly) {
  const std::set<std::string> leftovers = {".out.csv.123-4.tmp", ".out.csv.99-0.tmp"};
  const std::set<std::string> others = {
      ".out.csv-sections.1-2.tmp",  // another target's
      ".other.csv.1-2.tmp",
      "out.csv.1-2.tmp",  // not hidden
      ".out.csv.1-2.tmp.bak",      ".out.csv.12.tmp",  ".out.csv.-2.tmp", ".out.csv.1-.tmp",
      ".out.csv.1-2x.tmp",         ".out.csv.a-2.tmp", ".out.csv..tmp",
  };
  for (const std::string& name : leftovers) put(name, "left by a killed run");
  for (const std::string& name : others) put(name, "keep");
  put("kept.csv", "keep");
  fs::create_symlink("kept.csv", dir_ / ".out.csv.5-6.tmp");  // a link is never followed
  fs::create_directory(dir_ / ".out.csv.7-8.tmp");

  plat_whole_temp temp;
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", temp), plat_fs_ok);
  const std::string own = fs::path(temp.path).filename();
  EXPECT_EQ(own.rfind(".out.csv." + std::to_string(getpid()) + "-", 0), 0u) << own;
  EXPECT_EQ(own.substr(own.size() - 4), ".tmp");

  std::set<std::string> want = others;
  want.insert({"kept.csv", ".out.csv.5-6.tmp", ".out.csv.7-8.tmp", own});
  EXPECT_EQ(names(), want);
  EXPECT_EQ(text("kept.csv"), "keep");
  plat_whole_discard(temp);
}

// A temporary held by a run that lives (here a second open file of this
// process; flock sets them against each other as against another process)
// is left alone, and each run commits its own.
TEST_F(PlatFs, ATemporaryStillHeldIsNotALeftover) {
  plat_whole_temp first, second;
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", first), plat_fs_ok);
  ASSERT_EQ(plat_whole_write(first, "first\n"), plat_fs_ok);
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", second), plat_fs_ok);
  EXPECT_NE(first.path, second.path);
  EXPECT_TRUE(fs::exists(first.path));
  ASSERT_EQ(plat_whole_write(second, "second\n"), plat_fs_ok);
  ASSERT_EQ(plat_whole_commit(second, path("out.csv")), plat_fs_ok);
  EXPECT_EQ(text("out.csv"), "second\n");
  ASSERT_EQ(plat_whole_commit(first, path("out.csv")), plat_fs_ok);
  EXPECT_EQ(text("out.csv"), "first\n");
  EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
}

// A child process holds a temporary, then ends without a word (as a kill
// ends it): while it lives, creating one for the same target keeps it;
// after it is gone, the next creation removes it.
TEST_F(PlatFs, AKilledRunsTemporaryGoesWithTheNextCreation) {
  int ready[2], hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(hold[1]);
    plat_whole_temp temp;
    const bool made = plat_whole_create(dir_.string(), "out.csv", temp) == plat_fs_ok;
    char c = made ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    (void)!read(hold[0], &c, 1);  // until the parent closes its end
    _exit(0);                     // nothing removes the file
  }
  close(ready[1]);
  close(hold[0]);
  char made = 0;
  ASSERT_EQ(read(ready[0], &made, 1), 1);
  ASSERT_EQ(made, '1');
  ASSERT_EQ(names().size(), 1u);
  const std::string held = *names().begin();
  EXPECT_EQ(held.rfind(".out.csv." + std::to_string(child) + "-", 0), 0u) << held;

  plat_whole_temp temp;
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", temp), plat_fs_ok);
  EXPECT_TRUE(fs::exists(dir_ / held)) << "the file of a living run was removed";
  plat_whole_discard(temp);

  close(hold[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  ASSERT_TRUE(fs::exists(dir_ / held));
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", temp), plat_fs_ok);
  EXPECT_FALSE(fs::exists(dir_ / held));
  plat_whole_discard(temp);
  EXPECT_TRUE(names().empty());
}

// Each step of a commit that fails leaves no temporary and says why; up to
// the rename the target keeps what it had. The folder's sync comes after
// the rename: the target then holds the new file, and the failure is
// still reported.
TEST_F(PlatFs, CommitFailsCleanlyAtEachStep) {
  struct Case {
    plat_whole_op op;
    int error;
    const char* target_after;
  };
  const Case cases[] = {
      {plat_whole_op::write, ENOSPC, "old\n"},
      {plat_whole_op::sync, EIO, "old\n"},
      {plat_whole_op::rename, EACCES, "old\n"},
      {plat_whole_op::sync_folder, EIO, "new\n"},
  };
  for (const Case& c : cases) {
    put("out.csv", "old\n");
    plat_whole_temp temp;
    ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", temp), plat_fs_ok);
    plat_whole_fail_next(c.op, c.error);
    plat_fs_code code = plat_whole_write(temp, "new\n");
    if (code == plat_fs_ok)
      code = plat_whole_commit(temp, path("out.csv"));
    else
      plat_whole_discard(temp);
    EXPECT_EQ(code, plat_fs_failed) << c.error;
    EXPECT_EQ(plat_whole_last_error(), c.error);
    EXPECT_EQ(text("out.csv"), c.target_after) << c.error;
    EXPECT_EQ(names(), std::set<std::string>{"out.csv"}) << c.error;
    EXPECT_TRUE(temp.path.empty());
    EXPECT_EQ(temp.handle, -1);
  }
  // A fault is used up by the call it fails.
  plat_whole_temp temp;
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", temp), plat_fs_ok);
  ASSERT_EQ(plat_whole_write(temp, "again\n"), plat_fs_ok);
  ASSERT_EQ(plat_whole_commit(temp, path("out.csv")), plat_fs_ok);
  EXPECT_EQ(text("out.csv"), "again\n");
}

TEST_F(PlatFs, CommitKeepsTheTargetsPermissionBits) {
  put("out.csv", "old\n");
  fs::permissions(dir_ / "out.csv", fs::perms(0640));
  plat_whole_temp temp;
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.csv", temp), plat_fs_ok);
  ASSERT_EQ(plat_whole_write(temp, "new\n"), plat_fs_ok);
  ASSERT_EQ(plat_whole_commit(temp, path("out.csv")), plat_fs_ok);
  EXPECT_EQ(text("out.csv"), "new\n");
  EXPECT_EQ(fs::status(dir_ / "out.csv").permissions(), fs::perms(0640));
}

// A program given the temporary's name (Chromium printing a PDF) may put a
// new file there instead of writing the one held: that file is synced and
// committed.
TEST_F(PlatFs, ANewFilePutAtTheNameIsTheOneCommitted) {
  plat_whole_temp temp;
  ASSERT_EQ(plat_whole_create(dir_.string(), "out.pdf", temp), plat_fs_ok);
  put("written-by-another.pdf", "%PDF\n");
  fs::rename(dir_ / "written-by-another.pdf", temp.path);
  ASSERT_EQ(plat_whole_commit(temp, path("out.pdf")), plat_fs_ok);
  EXPECT_EQ(text("out.pdf"), "%PDF\n");
  EXPECT_EQ(names(), std::set<std::string>{"out.pdf"});
}

// What a stop signal's handler does, called directly, and by the signal in
// a child process, which then ends as the signal ends it.
TEST_F(PlatFs, AStopRemovesEveryTemporaryNotCommitted) {
  plat_whole_temp a, b;
  ASSERT_EQ(plat_whole_create(dir_.string(), "a.csv", a), plat_fs_ok);
  ASSERT_EQ(plat_whole_create(dir_.string(), "b.csv", b), plat_fs_ok);
  put("kept.csv", "keep");
  plat_whole_remove_all();
  EXPECT_EQ(names(), std::set<std::string>{"kept.csv"});
  plat_whole_discard(a);
  plat_whole_discard(b);

  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      plat_whole_temp temp;
      char c = plat_whole_create(dir_.string(), "out.csv", temp) == plat_fs_ok ? '1' : '0';
      (void)!write(ready[1], &c, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char made = 0;
    ASSERT_EQ(read(ready[0], &made, 1), 1);
    close(ready[0]);
    ASSERT_EQ(made, '1');
    ASSERT_EQ(names().size(), 2u);
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(names(), std::set<std::string>{"kept.csv"}) << signal_number;
  }
}

// The one refusal policy, as a command's target meets it: a link is
// followed only to a file inside the writer's folder; what the merge
// refuses to write is refused here, in the same words.
TEST_F(PlatFs, JudgeRefusesWhatTheMergeRefuses) {
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "-outside");
  fs::create_directories(outside);
  std::ofstream(outside / "far.csv") << "far";
  put("plain.csv", "x");
  put("read-only.csv", "x");
  fs::permissions(dir_ / "read-only.csv", fs::perms(0444));
  put("linked.csv", "x");
  fs::create_hard_link(dir_ / "linked.csv", dir_ / "second-name.csv");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "sub");
  put("sub/real.csv", "x");
  fs::create_symlink("sub/real.csv", dir_ / "inside-link.csv");
  fs::create_symlink(outside / "far.csv", dir_ / "outside-link.csv");
  fs::create_symlink("missing.csv", dir_ / "dangling.csv");
  fs::create_symlink("read-only.csv", dir_ / "read-only-link.csv");
  struct judge_case {
    const char* name;
    plat_whole_refusal want;
    std::string target;  // what is replaced when it is not refused
    const char* words;
  };
  const judge_case cases[] = {
      {"new.csv", plat_whole_refusal::none, path("new.csv"), ""},
      {"plain.csv", plat_whole_refusal::none, path("plain.csv"), ""},
      {"inside-link.csv", plat_whole_refusal::none, fs::canonical(dir_ / "sub/real.csv").string(),
       ""},
      {"read-only.csv", plat_whole_refusal::read_only, "", "it is read-only"},
      {"read-only-link.csv", plat_whole_refusal::read_only, "", "it is read-only"},
      {"linked.csv", plat_whole_refusal::hard_links, "", "it has more than one hard link"},
      {"folder", plat_whole_refusal::not_regular, "", "it is not a regular file"},
      {"fifo", plat_whole_refusal::not_regular, "", "it is not a regular file"},
      {"outside-link.csv", plat_whole_refusal::link_out, "",
       "it is a link that leads outside the list's folder"},
      {"dangling.csv", plat_whole_refusal::link_dangling, "",
       "it is a link to a file that does not exist"},
  };
  for (const judge_case& c : cases) {
    std::string target;
    const plat_whole_refusal got = plat_whole_judge(path(c.name), dir_.string(), target);
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.want)) << c.name;
    EXPECT_EQ(plat_whole_refusal_text(got, "the list's folder"), c.words) << c.name;
    if (c.want == plat_whole_refusal::none) {
      EXPECT_EQ(target, c.target) << c.name;
    }
  }
  fs::remove_all(outside);
}

}  // namespace
