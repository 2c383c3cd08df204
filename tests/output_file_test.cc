// The output unit: one output replaced whole or not at all, whatever
// stands at its name, its new file gone when it is not committed.
#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_util.h"

namespace {

// Gives each test a directory of its own and the steps of an output up to the commit. The commit
// is left to the tests, since they look at the directory before it, after it or without it.
class AnOutput : public testing::Test {
 protected:
  void SetUp() override { path = dir / "kova.lst"; }
  // Fills in the fields an output needs before output_create. The name is fixed, so a test that
  // changes path must keep kova.lst as its last part.
  void name(OutputFile& out) {
    out.path = path;
    out.directory = path.substr(0, path.rfind('/'));
    out.name = "kova.lst";
  }
  // The output made and `bytes` written into it, ready to commit.
  Outcome written(OutputFile& out, const std::string& bytes) {
    // Create, write and prepare must come in this order, and the first failure ends the sequence
    // and is returned. A nonzero result of write_all_fd is the error number that goes into the
    // report.
    name(out);
    if (Outcome created = output_create(out); created.failed()) return created;
    if (int err = write_all_fd(out.file.fd, bytes.data(), bytes.size()))
      return failure_of(Failure::kUnwritten, out.path, err);
    return output_prepare(out);
  }
  // What the directory holds.
  std::vector<std::string> names_left() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
      names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir;
  std::string path;
};

TEST_F(AnOutput, ReplacesWhateverStoodAtItsName) {
  const std::string victim = dir / "victim";
  // The lambdas capture nothing, so that they convert to plain function pointers; both paths come
  // in as arguments. An ASSERT inside one returns from that lambda only.
  const struct {
    const char* label;
    void (*plant)(const std::string& at, const std::string& victim);
  } cases[] = {
      {"an old listing", [](const std::string& at,
                            const std::string&) { write_file(at, "old"); }},
      {"a symbolic link",
       [](const std::string& at, const std::string& v) {
         ASSERT_EQ(symlink(v.c_str(), at.c_str()), 0);
       }},
      {"a hard link",
       [](const std::string& at, const std::string& v) {
         ASSERT_EQ(link(v.c_str(), at.c_str()), 0);
       }},
      {"a FIFO",
       [](const std::string& at, const std::string&) {
         ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
       }},
  };
  for (const auto& c : cases) {
    // Each round starts with the victim's bytes restored and the name free, because symlink, link
    // and mkfifo fail on a name that exists.
    write_file(victim, "victim's bytes");
    unlink(path.c_str());
    c.plant(path, victim);
    {
      // The inner scope ends the OutputFile before the directory is listed, so its cleanup is part
      // of what is checked.
      OutputFile out;
      ASSERT_FALSE(written(out, "the new listing").failed()) << c.label;
      EXPECT_FALSE(output_commit(out).failed()) << c.label;
    }
    EXPECT_EQ(read_file(path), "the new listing") << c.label;
    // Had the output been written through either link, the victim would now hold the new listing.
    EXPECT_EQ(read_file(victim), "victim's bytes") << c.label;
    EXPECT_EQ(names_left(), (std::vector<std::string>{"kova.lst", "victim"}))
        << c.label;  // no new file left behind
  }
}

TEST_F(AnOutput, NotCommittedLeavesTheOldFileAndNoNewFile) {
  write_file(path, "the old listing");
  {
    OutputFile out;
    ASSERT_FALSE(written(out, "the new listing").failed());
    // A prepared output is not yet visible at its name; only output_commit puts it there.
    EXPECT_EQ(read_file(path), "the old listing");
    // The run ends here, as a signal or a failure would end it.
  }
  EXPECT_EQ(read_file(path), "the old listing");
  EXPECT_EQ(names_left(), std::vector<std::string>{"kova.lst"});
}

TEST_F(AnOutput, ThatCannotBeCreatedIsAFailureWithItsReason) {
  // The report names the directory only when the directory is at fault. With a directory standing
  // at kova.lst itself, creation fails with EISDIR and that field stays empty.
  const struct {
    const char* label;
    std::string directory;
    bool make_listing_a_directory;
    int error;
    bool names_directory;
  } cases[] = {
      {"no such directory", dir / "missing", false, ENOENT, true},
      {"kova.lst a directory", dir.path, true, EISDIR, false},
  };
  for (const auto& c : cases) {
    path = c.directory + "/kova.lst";
    if (c.make_listing_a_directory) make_dirs(path);
    OutputFile out;
    name(out);
    Outcome o = output_create(out);
    // This stops the test on a mismatch, before the lines below look into a report that might not
    // be there.
    ASSERT_EQ(o.failure, Failure::kUnopened) << c.label;
    EXPECT_TRUE(o.report->with_reason) << c.label;
    EXPECT_EQ(o.report->error, c.error) << c.label;
    EXPECT_EQ(o.report->path, path) << c.label;
    EXPECT_EQ(o.report->directory, c.names_directory ? c.directory : "")
        << c.label;
  }
}

TEST_F(AnOutput, ARenameThatFailsIsAFailureAndTakesTheNewFile) {
  // The outcome is declared outside the scope so that it can still be read once the OutputFile,
  // and its new file, are gone.
  Outcome o;
  {
    OutputFile out;
    // The directory must come after this step: output_create refuses a name where one already
    // stands, and the rename would never be tried.
    ASSERT_FALSE(written(out, "the new listing").failed());
    // A directory appears at kova.lst before the end: a file cannot
    // replace it.
    make_dirs(dir / "kova.lst/inside");
    o = output_commit(out);
  }
  ASSERT_EQ(o.failure, Failure::kUnopened);
  EXPECT_TRUE(o.report->with_reason);
  // Only the top level is listed, so the directory "inside" does not appear here.
  EXPECT_EQ(names_left(), std::vector<std::string>{"kova.lst"});
}

}  // namespace
