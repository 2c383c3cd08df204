// Where the outputs go: --output to a file, to standard output or to a
// stream; the forms with it; two names for one file; and a failure of one
// output, which leaves every output as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_faults.h"
#include "forms/form_writer.h"
#include "plain_board.h"
#include "test_util.h"
#include "unprivileged.h"

namespace {

// One area, one new entry: what kova.lst holds for it.
std::string one_area(PlainBoard& b) {
  // Adds the area to the board and returns the whole listing expected for it, so a test can
  // compare byte for byte. Call it once per board: a second area would change the totals.
  std::string line = entry_line("NEW.ZIP", "100", list_date(0), "new\n");
  b.area("Area 1", crlf(line));
  return expected_header() + expected_section(1, "Area 1", line, 1, 100) +
         expected_totals(1, 100);
}

TEST(OutputsEndToEnd, OutputGoesToAFileStandardOutputOrAStream) {
  PlainBoard b;
  const std::string listing = one_area(b);
  // The directory has to be there before the run, since kova does not make one: the last row shows
  // a missing directory to be an error.
  make_dirs(b.out + "/sub");
  const std::string fifo = b.out + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The order of the rows matters. The row with --text - leaves a kova.lst behind, so the rows
  // that expect none must run before it. Relative paths are looked up in b.out, where the run
  // works.
  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
    // What the run left; `from_fifo`, what the FIFO's reader got.
    std::function<void(const RunResult& r, const std::string& from_fifo)> check;
    // Set where the run is to be given the name of a configuration that does not exist.
    bool missing_config = false;
    // Set where a thread must read the FIFO during the run, since opening one for writing waits
    // until a reader has it open.
    bool reads_fifo = false;
  } cases[] = {
      {.label = "a file",
       .args = {"--output", "sub/new.lst"},
       .status = 0,
       .check =
           [&](const RunResult&, const std::string&) {
             EXPECT_EQ(read_file(b.out + "/sub/new.lst"), listing);
             // --output takes the place of the usual listing and does not add to it, so kova.lst
             // must not appear.
             EXPECT_FALSE(file_exists(b.listing_path()));
             // leftovers gives the names found, each followed by a space. Just this one means that
             // no temporary file stayed behind.
             EXPECT_EQ(leftovers(b.out + "/sub"), "new.lst ");
           }},
      {.label = "standard output",
       .args = {"--output=-"},
       .status = 0,
       .check =
           [&](const RunResult& r, const std::string&) {
             EXPECT_EQ(r.out, listing);
             EXPECT_EQ(r.err, "");
             EXPECT_FALSE(file_exists(b.listing_path()));
           }},
      {.label = "the configuration's error keeps off the listing's stream",
       .args = {"--output", "-"},
       .status = 1,
       .check =
           [&](const RunResult& r, const std::string&) {
             EXPECT_EQ(r.out, "");
             EXPECT_NE(r.err.find("Can't open Config File"), std::string::npos);
           },
       .missing_config = true},
      {.label = "a device, written to, never replaced",
       .args = {"--output", "/dev/null"},
       .status = 0,
       .check =
           [&](const RunResult&, const std::string&) {
             struct stat st;
             ASSERT_EQ(::stat("/dev/null", &st), 0);
             EXPECT_TRUE(S_ISCHR(st.st_mode));
           }},
      {.label = "a FIFO, written to as it stands, for the reader at its end",
       .args = {"--output", fifo},
       .status = 0,
       .check =
           [&](const RunResult&, const std::string& from_fifo) {
             EXPECT_EQ(from_fifo, listing);
             struct stat st;
             // lstat looks at the name itself. A regular file here would mean that the FIFO had
             // been replaced and not written to.
             ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
           },
       .reads_fifo = true},
      {.label = "a form to standard output; kova.lst is still written",
       .args = {"--text", "-"},
       .status = 0,
       .check =
           [&](const RunResult& r, const std::string&) {
             // The text form ends its lines with \n alone, unlike kova.lst, which uses \r\n.
             EXPECT_EQ(r.out.find('\r'), std::string::npos);
             EXPECT_NE(r.out.find("NEW.ZIP"), std::string::npos);
             EXPECT_EQ(b.listing(), listing);
           }},
      {.label = "a directory that is not there",
       .args = {"--output", "missing/x.lst"},
       .status = 1,
       .check =
           [&](const RunResult& r, const std::string&) {
             EXPECT_NE(r.err.find("Can't open missing/x.lst"),
                       std::string::npos)
                 << r.err;
           }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string from_fifo;
    std::thread reader;
    // The reader must be started before the run. In the other order the run would wait for a
    // reader while this thread waited for the run.
    if (c.reads_fifo)
      reader = std::thread([&] { from_fifo = read_file(fifo); });
    RunResult r;
    if (c.missing_config) {
      std::vector<std::string> args = c.args;
      args.push_back(b.dir / "missing.cfg");
      r = run_kova(args, in_dir(b.out));
    } else {
      r = b.run_with(c.args);
    }
    // Joining first makes from_fifo complete, and free of a race, before the check reads it.
    if (reader.joinable()) reader.join();
    EXPECT_EQ(r.status, c.status);
    c.check(r, from_fifo);
  }
}

TEST(OutputsEndToEnd, TwoOutputsThatAreOneFileAreABadCommandLine) {
  PlainBoard b;
  one_area(b);
  write_file(b.out + "/a.txt", "old");
  // A hard link gives one file two names, so the a.txt and b.html row can be caught only by
  // comparing the files, not the spelling of their paths.
  ASSERT_EQ(::link((b.out + "/a.txt").c_str(), (b.out + "/b.html").c_str()), 0);
  // The later output is named first and the earlier one it clashes with second. A listing without
  // --output is called "the listing ./kova.lst".
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--output", "x", "--text", "x"},
       "--text x names the same file as --output x"},
      {{"--text", "kova.lst"},
       "--text kova.lst names the same file as the listing ./kova.lst"},
      {{"--text", "a.txt", "--html", "b.html"},
       "--html b.html names the same file as --text a.txt"},
      {{"--output", "-", "--json", "/dev/stdout"},
       "--json /dev/stdout names the same file as --output -"},
  };
  for (const auto& c : cases) {
    RunOptions o;
    // Standard output is sent to a file made beforehand, so that - and /dev/stdout both lead to
    // something that can be compared.
    o.stdout_path = b.dir / "stdout";
    write_file(o.stdout_path, "");
    RunResult r = b.run_with(c.args, o);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err,
              std::string("kova: ") + c.error + "\nTry 'kova --help'.\n");
    EXPECT_FALSE(file_exists(b.listing_path())) << c.error;
  }
  // Checked once after all the rows: a.txt is also b.html, so its old bytes show that neither name
  // was written through.
  EXPECT_EQ(read_file(b.out + "/a.txt"), "old");
}

TEST(OutputsEndToEnd, OutputIntoAClosedPipeIsAFailure) {
  PlainBoard b;
  one_area(b);
  RunOptions o;
  // The run's standard output is a pipe nobody reads. The write must come back as an error the run
  // reports, with exit status 1, and not end it silently by SIGPIPE.
  o.stdout_closed_pipe = true;
  RunResult r = b.run_with({"--output", "-"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't write standard output (Broken pipe)"),
            std::string::npos)
      << r.err;
  // Here kova.lst would be a sound output, but the JSON form fails on the pipe. Its absence shows
  // that streams are written before files are put in place.
  r = b.run_with({"--json", "-"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(file_exists(b.listing_path()));  // nothing was committed
  // A standard output closed at the start takes nothing either.
  RunOptions closed;
  // With descriptor 1 closed there is nothing to write to, so the message speaks of opening and
  // not of writing.
  closed.closed_fds = {1};
  r = b.run_with({"--output", "-"}, closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't open standard output"), std::string::npos)
      << r.err;
}

// Old outputs, each with its own bytes, to be found as they were.
struct OldOutputs {
  // These names must match what the tests ask for on the command line, or an output that was
  // replaced would go unnoticed.
  std::vector<std::string> names{"kova.lst", "kova.txt", "kova.json"};
  void plant(const std::string& dir) const {
    for (const std::string& n : names) write_file(dir + "/" + n, "old " + n);
  }
  // Checks the bytes first and then the directory. leftovers does not mention kova.lst, so the two
  // names expected here mean that no other output and no temporary file is there.
  void expect_kept(const std::string& dir, const char* label) const {
    for (const std::string& n : names)
      EXPECT_EQ(read_file(dir + "/" + n), "old " + n) << label << " " << n;
    EXPECT_EQ(leftovers(dir), "kova.json kova.txt ") << label;
  }
};

TEST(OutputsEndToEnd, AFailedOutputLeavesEveryOutputAsItWas) {
  PlainBoard b;
  one_area(b);
  OldOutputs old;
  old.plant(b.out);
  // A directory the run may not create in, with no old file there.
  make_dirs(b.dir / "locked");
  // Mode 0555 does not hold back a privileged user, so the run is made under another one. If that
  // user may still write there, the failure can't be brought about and the test is skipped.
  RunOptions o = as_unprivileged(b);
  ::chmod((b.dir / "locked").c_str(), 0555);
  if (user_may(o.uid, b.dir / "locked", W_OK))
    GTEST_SKIP() << "the run's user may write anywhere";
  // Three of the four outputs could be written. The page alone fails, and that must keep the
  // others from replacing their old files.
  RunResult r = b.run_with({"--text", "kova.txt", "--json", "kova.json",
                            "--html", b.dir / "locked/kova.html"},
                           o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't open " + b.dir / "locked/kova.html"),
            std::string::npos)
      << r.err;
  old.expect_kept(b.out, "unwritable directory");
  EXPECT_EQ(leftovers(b.dir / "locked"), "");
}

TEST(OutputsEndToEnd, AFailureWhilePreparingLeavesEveryOutputAsItWas) {
  PlainBoard b;
  one_area(b);
  const std::vector<std::string> args = {"--text",    "kova.txt", "--json",
                                         "kova.json", "--html",   "kova.html"};
  // A size limit that every output but the page fits: kova.lst and the
  // text are prepared by the time the page fails.
  ASSERT_EQ(b.run_with(args).status, 0);
  // The limit becomes the size of the largest of the three. A file of exactly that size still
  // fits; one byte more does not.
  long fits = 0;
  for (const char* n : {"kova.lst", "kova.txt", "kova.json"})
    fits = std::max(fits, static_cast<long>(read_file(b.out + "/" + n).size()));
  // The page must be larger than the limit, or the second run would succeed and show nothing. It
  // is then deleted, because expect_kept allows no kova.html.
  ASSERT_GT(read_file(b.out + "/kova.html").size(), static_cast<size_t>(fits));
  ::unlink((b.out + "/kova.html").c_str());
  OldOutputs old;
  // Writes old bytes over the first run's outputs, so that anything the second run replaces can be
  // told from them.
  old.plant(b.out);
  RunOptions o;
  o.file_size_limit = fits;
  RunResult r = b.run_with(args, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't write kova.html (File too large)"),
            std::string::npos)
      << r.err;
  old.expect_kept(b.out, "size limit");
}

TEST(OutputsEndToEnd, ACommitThatFailsAfterOthersSaysWhichWereReplaced) {
  PlainBoard b;
  const std::string listing = one_area(b);
  OldOutputs old;
  old.plant(b.out);
  RunOptions o;
  // The preloaded library makes the rename onto kova.json fail. By then kova.lst and kova.txt are
  // in place, and they are not put back: the run has to say which files are new and which is not.
  o.env["LD_PRELOAD"] = FILE_FAULT_SHIM_LIBRARY;
  o.env["KOVA_TEST_RENAME_FAILS"] = "kova.json";
  RunResult r = b.run_with({"--text", "kova.txt", "--json", "kova.json"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kova: " + b.listing_path() +
                       " and kova.txt were replaced; kova.json is as it was\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(b.listing(), listing);
  // The content is not compared here; it is enough that the old bytes are gone.
  EXPECT_NE(read_file(b.out + "/kova.txt"), "old kova.txt");
  EXPECT_EQ(read_file(b.out + "/kova.json"), "old kova.json");
}

// Boards whose every form crosses its 64 KiB buffer several times, the
// buffer's end falling elsewhere in the forms' lines from board to board.
// Each form is compared with a kova built otherwise (KOVA_REFERENCE_KOVA,
// which tools/test sets to the release build), and the text form with
// kova.lst, which has its own writer.
TEST(OutputsEndToEnd, FormsPastTheirBufferAreWrittenWhole) {
  const struct {
    const char* option;
    const char* file;
  } forms[] = {
      {"--text", "kova.txt"},
      {"--html", "kova.html"},
      {"--json", "kova.json"},
  };
  // The numbers of entries and the padding differ so that the buffer's end meets other parts of a
  // line on each board. The first board has 40 * 90 = 3600 entries.
  const struct {
    int areas, entries;
    size_t pad;  // description bytes beyond the common ones
  } boards[] = {{40, 90, 0}, {41, 90, 1}, {37, 101, 5}, {43, 83, 12}};
  constexpr size_t kBuffer = 64 * 1024;
  const std::string reference = KOVA_REFERENCE_BINARY;
  for (const auto& c : boards) {
    const std::string label = std::to_string(c.areas) + " areas";
    PlainBoard b;
    for (int a = 1; a <= c.areas; ++a) {
      std::string list;
      // Each entry carries characters that HTML or JSON must escape, bytes above 127, a second
      // description line and a control byte, so a buffer's end may fall inside any of them. The
      // sizes don't repeat on a board: area 2, entry 5 has 2005, and there are fewer than 1000
      // entries to an area.
      for (int e = 0; e < c.entries; ++e)
        list += entry_line("F" + std::to_string(e) + ".ZIP",
                           std::to_string(a * 1000 + e), "03-05-94",
                           "<\"&\\\"> \xB0\xB1\xDB " + std::string(c.pad, 'x') +
                               "\r\n                         more \x01\r\n");
      b.area("Area \x8E" + std::to_string(a), list);
    }
    std::vector<std::string> args;
    for (const auto& f : forms) args.insert(args.end(), {f.option, f.file});
    RunOptions o;
    // Both binaries must see the same time and zone, or their outputs could differ for that reason
    // alone. The clock is set two days after the entries' date of 03-05-94.
    o.env["LD_PRELOAD"] = CLOCK_SHIM_LIBRARY;
    o.env["KOVA_TEST_NOW"] = "763041600";  // 1994-03-07 12:00
    o.env["TZ"] = "UTC0";
    // AddressSanitizer otherwise refuses to start when a preloaded library comes ahead of its own
    // runtime.
    o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    // Runs one binary and returns the listing followed by the forms in the table's order, so index
    // 0 is kova.lst and 1 is the text form. An empty name stands for the usual kova. A later call
    // overwrites the same files, so the bytes are read at once.
    auto run = [&](const std::string& binary) {
      o.binary = binary;
      RunResult r = b.run_with(args, o);
      EXPECT_EQ(r.status, 0)
          << label << ", " << (binary.empty() ? "kova" : binary) << ": "
          << r.err;
      std::vector<std::string> bytes{b.listing()};
      for (const auto& f : forms)
        bytes.push_back(read_file(b.out + "/" + f.file));
      return bytes;
    };
    const std::vector<std::string> got = run("");
    // Makes sure that the boards are large enough for the test to mean something: each form must
    // pass 4 * 65536 = 262144 bytes.
    for (size_t i = 0; i < std::size(forms); ++i)
      EXPECT_GT(got[1 + i].size(), 4 * kBuffer)
          << label << " " << forms[i].file;
    std::string text;
    // Rebuilds the text form from kova.lst line by line: each line is converted to UTF-8 and its
    // \r\n becomes \n. For "ab\r\ncd" the first line ends at 2 and the next starts at 4; no \r\n
    // follows it, so end is held to the size, no newline is added and the loop stops.
    for (size_t at = 0, end; at < got[0].size(); at = end + 2) {
      end = std::min(got[0].find("\r\n", at), got[0].size());
      append_form_utf8(text, std::string_view(got[0]).substr(at, end - at));
      if (end < got[0].size()) text += '\n';
    }
    // The strings are compared inside EXPECT_TRUE so that a failure prints the label and not
    // hundreds of kilobytes of text.
    EXPECT_TRUE(got[1] == text) << label << ": the text form is not kova.lst";
    // Without a reference binary the checks above are all that is done for this board.
    if (reference.empty()) continue;
    const std::vector<std::string> want = run(reference);
    EXPECT_TRUE(got[0] == want[0]) << label << ": kova.lst";
    for (size_t i = 0; i < std::size(forms); ++i)
      EXPECT_TRUE(got[1 + i] == want[1 + i]) << label << " " << forms[i].file;
  }
}

}  // namespace

namespace {

TEST(OutputsEndToEnd, AnOutputThatIsAnInputOfTheRunEndsItBeforeAnyWrite) {
  PlainBoard b;
  one_area(b);
  write_file(b.listing_path(), "old listing");
  const std::string cfg = b.dir / "kova.cfg";
  // The input may be any that the run reads: the configuration, the file-area or an area's list.
  // In the third row the first output is fine, yet it must not be written either.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--json", cfg}, "--json " + cfg + " is the configuration file"},
      {{"--html", b.farea_path},
       "--html " + b.farea_path + " is the file-area"},
      {{"--json", "kova.json", "--text", b.list_path(1)},
       "--text " + b.list_path(1) + " is the file list of area 1"},
      {{"--output", b.list_path(1)},
       "--output " + b.list_path(1) + " is the file list of area 1"},
  };
  const std::string inputs[] = {cfg, b.farea_path, b.list_path(1),
                                b.listing_path()};
  std::vector<std::string> before;
  // The bytes are taken before any run, so each row is compared with the untouched files and not
  // with what an earlier row left.
  for (const std::string& f : inputs) before.push_back(read_file(f));
  for (const auto& c : cases) {
    RunResult r = b.run_with(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    // rfind with position 0 tests for a beginning, so the message may go on after the expected
    // words.
    EXPECT_EQ(r.err.rfind("kova: " + c.error, 0), 0u) << r.err;
    // The first newline is also the last character, so nothing follows the message.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(read_file(inputs[i]), before[i]) << c.error << inputs[i];
    EXPECT_EQ(leftovers(b.out), "") << c.error;
  }
  // A link to an input is a name of its own: the link is replaced.
  ASSERT_EQ(::symlink(cfg.c_str(), (b.out + "/cfg.json").c_str()), 0);
  EXPECT_EQ(b.run_with({"--json", "cfg.json"}).status, 0);
  // The configuration behind the link keeps its bytes: the output took the link's name and did not
  // follow it.
  EXPECT_EQ(read_file(cfg), before[0]);
  struct stat st;
  ASSERT_EQ(::lstat((b.out + "/cfg.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace

namespace {

TEST(OutputsEndToEnd, APathToOneOfKovasOwnDescriptorsIsThatDescriptor) {
  PlainBoard b;
  const std::string listing = one_area(b);
  // Links of the test's own play /dev/stdout's part and /dev/fd's: were
  // they replaced, nothing outside the test would be.
  ASSERT_EQ(::symlink("/proc/self/fd/1", (b.out + "/so").c_str()), 0);
  // /proc/self is resolved by the process that opens the path, so these links lead to the
  // descriptors of kova and not to those of the test.
  ASSERT_EQ(::symlink("/proc/self/fd", (b.out + "/fd").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/2", (b.out + "/se").c_str()), 0);
  // A path to descriptor 1 behaves as - does: it is written to, reported as closed when it is, and
  // found to clash with --output -. Standard error is refused as a place for a form.
  const struct {
    std::vector<std::string> args;
    std::vector<int> closed;
    int status;
    std::string out;  // what the file behind standard output holds
    const char* err;  // the start of standard error
  } cases[] = {
      {{"--output", "so"}, {}, 0, listing, ""},
      {{"--output", "fd/1"}, {}, 0, listing, ""},
      {{"--output", "so"}, {1}, 1, "", "kova: Can't open standard output"},
      {{"--text", "fd/1"}, {1}, 1, "", "kova: Can't open standard output"},
      {{"--text", "se"}, {}, 1, "", "kova: --text se is standard error"},
      {{"--output", "-", "--json", "fd/1"},
       {},
       1,
       "",
       "kova: --json fd/1 names the same file as --output -"},
  };
  for (const auto& c : cases) {
    const std::string label = c.args[0] + " " + c.args[1];
    RunOptions o;
    // A regular file receives standard output, so what reached the descriptor can be read back
    // afterwards.
    o.stdout_path = b.dir / "stdout.txt";
    write_file(o.stdout_path, "");
    o.closed_fds = c.closed;
    RunResult r = b.run_with(c.args, o);
    EXPECT_EQ(r.status, c.status) << label << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << label << r.err;
    // With descriptor 1 closed the run has no way to this file, so there is nothing in it to
    // check.
    if (c.closed.empty()) {
      EXPECT_EQ(read_file(o.stdout_path), c.out) << label;
    }
    // A link that had been replaced would show up here as a regular file. The length of 9 checked
    // below is "fd", "se" and "so", each with its space.
    for (const char* link : {"so", "fd", "se"}) {
      struct stat st;
      ASSERT_EQ(::lstat((b.out + "/" + link).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << label << " " << link;
    }
    // The three links, and no new file beside them.
    EXPECT_EQ(leftovers(b.out).size(), 9u) << label << leftovers(b.out);
  }
}

}  // namespace

namespace {

TEST(OutputsEndToEnd, AnOutputThatCannotBePutInPlaceIsFoundBeforeAnyArea) {
  PlainBoard b;
  // A list that is never fed: an area read would wait on it for ever.
  b.record("Never fed");
  // Opening this FIFO to read would wait for a writer that never comes. A run that answers at all
  // has therefore not begun with the areas.
  ASSERT_EQ(::mkfifo(b.list_path(1).c_str(), 0600), 0);
  write_file(b.listing_path(), "old");
  make_dirs(b.out + "/web");
  // 256 bytes is one more than the 255 that common Linux file systems allow in a name.
  const std::string too_long(256, 'n');
  // A path that ends in a slash names a directory, whether it exists, as web/ does, or not, as
  // gone/. Where no new file can be made, the message also says in which directory it was tried.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--html", "web/"},
       "kova: Can't open web/: Bad Write permission (Is a directory)\n"},
      {{"--output", "web"},
       "kova: Can't open web: Bad Write permission (Is a directory)\n"},
      {{"--text", "gone/"},
       "kova: Can't open gone/: Path Not found (cannot create a file in "
       "gone: No such file or directory)\n"},
      {{"--json", too_long},
       "kova: Can't open " + too_long +
           " (cannot create a file in .: File name too long)\n"},
  };
  for (const auto& c : cases) {
    Watchdog dog;
    RunOptions o;
    // on_started hands over the process number while run_with is still waiting. The watchdog needs
    // it then, since a run stuck on the FIFO would not return by itself.
    o.on_started = [&](int pid) { dog.watch(pid, 10); };
    RunResult r = b.run_with(c.args, o);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(b.listing(), "old") << c.args[1];
    EXPECT_EQ(leftovers(b.out), "web ") << c.args[1];
  }
}

TEST(OutputsEndToEnd, ANameAtTheFilesystemsLimitIsAnOutputLikeAnyOther) {
  PlainBoard b;
  one_area(b);
  long max = ::pathconf(b.out.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when it has no limit to report, so this also guards the conversion to size_t
  // below.
  ASSERT_GT(max, 20);
  // The name is as long as the file system allows. A new file named by adding anything to it could
  // not be created, so the run must get its temporary name in another way.
  const std::string name(static_cast<size_t>(max), 'n');
  write_file(b.out + "/" + name, "old");
  RunResult r = b.run_with({"--text", name});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(b.out + "/" + name).find("NEW.ZIP"), std::string::npos);
  // The output itself is the only name there, so the new file made for it has not stayed behind.
  EXPECT_EQ(leftovers(b.out), name + " ");
}

}  // namespace

namespace {

TEST(OutputsEndToEnd, AFifoWithNoReaderIsWaitedForAndSaidSo) {
  PlainBoard b;
  const std::string listing = one_area(b);
  const std::string fifo = b.out + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    SCOPED_TRACE("a reader after a second and a half");
    std::string got;
    // The reader comes late on purpose: the run must find the FIFO without one, say so, and then
    // go on by itself when the reader opens it.
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      got = read_file(fifo);
    });
    Watchdog dog;
    RunOptions o;
    o.on_started = [&](int pid) { dog.watch(pid, 20); };
    RunResult r = b.run_with({"--output", fifo}, o);
    // The reader must be finished before its string is compared.
    reader.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "kova: waiting for a reader of " + fifo + "\n");
    EXPECT_EQ(got, listing);
  }
  {
    SCOPED_TRACE("no reader, then a signal");
    RunOptions o;
    // The signal is sent after a second and a half, when the run should already be waiting. Sent
    // too early, it would miss the message about the reader.
    o.on_started = [&](int pid) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      ::kill(pid, SIGTERM);
    };
    RunResult r = b.run_with({"--json", fifo}, o);
    // The run ends by the signal itself and not with an exit status, so whoever started it can see
    // what stopped it.
    EXPECT_EQ(r.signal, SIGTERM);
    // Both outputs are accounted for. The listing is an ordinary file that could have been
    // finished, but it too is not put in place while the FIFO is waited for.
    EXPECT_EQ(r.err, "kova: waiting for a reader of " + fifo +
                         "\nkova: stopped by SIGTERM; " + b.listing_path() +
                         " was not written; " + fifo + " was not written\n");
    EXPECT_FALSE(file_exists(b.listing_path()));
  }
  {
    SCOPED_TRACE("a socket, which no reader ever opens");
    const std::string socket_path = b.out + "/sock";
    // Opening a socket by its path fails with ENXIO, the same error a FIFO without a reader gives
    // to a non-blocking open. The run must tell the two apart, or it would wait here for ever.
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Less than, not equal: copy adds no terminator, so one zero byte of the cleared address must
    // remain after the path.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(
        ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address),
        0);
    Watchdog dog;
    RunOptions o;
    o.on_started = [&](int pid) { dog.watch(pid, 5); };
    RunResult r = b.run_with({"--output", socket_path}, o);
    ::close(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kova: Can't open " + socket_path +
                         " (No such device or address)\n");
  }
}

}  // namespace

namespace {

// The writing side of a hold FIFO, once the run reads it: -1 when no run
// came to it within `seconds`, so that a run that never gets there fails
// the test rather than hangs it.
int open_hold(const std::string& hold, int seconds) {
  // There are 100 tries a second, 10 ms apart, so 20 seconds means 2000 tries.
  for (int i = 0; i < seconds * 100; ++i) {
    // A non-blocking open for writing fails with ENXIO as long as nobody has the FIFO open for
    // reading. That makes success the sign that the run has arrived.
    int fd = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // Any error but ENXIO will not pass with time, so it is returned at once as -1. A good
    // descriptor belongs to the caller, and closing it lets the held run go on.
    if (fd >= 0 || errno != ENXIO) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST(OutputsEndToEnd, TwoRunsAtOnceLeaveTheOutputsOfOneOfThem) {
  // The first run is held after its first rename (kova.lst in place,
  // the forms not yet) while the second runs; each run's window gives it
  // outputs of its own.
  const struct {
    const char* label;
    // The outputs' directory as the runs' user sees it, 0: theirs, as
    // they are; else a drop box of that mode, holding old files, that
    // nobody may read (the lock is on each old file then).
    mode_t drop_box;
    // A sticky one, whose old files are another user's: the rename is
    // refused and each is copied into, under the lock the run holds.
    mode_t old_files;
  } cases[] = {
      {"a directory the runs may read", 0, 0},
      {"a drop box", 0333, 0644},
      {"a sticky drop box, the old files another user's", 01733, 0666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PlainBoard b;
    // The two entries tell the runs apart. The first run's 7 days take in only RECENT.ZIP; the
    // second's 30 days also take in OLDER.ZIP, which is 20 days old.
    b.area("Area 1", new_entry("RECENT.ZIP", 1) +
                         crlf(entry_line("OLDER.ZIP", "2", list_date(20),
                                         "twenty days back\n")));
    const std::vector<std::string> outputs = {
        "--text", "kova.txt", "--html", "kova.html", "--json", "kova.json"};
    const std::string names[] = {"kova.lst", "kova.txt", "kova.html",
                                 "kova.json"};
    const std::string hold = b.dir / "hold";
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    RunOptions o;
    // Device and inode of the old files. A rename puts another inode at the name, so these show
    // later which old files are still in place.
    std::vector<std::pair<dev_t, ino_t>> planted;
    // The message expected when the directory itself can be locked. For a drop box it is replaced
    // below by one that names a file.
    std::string waited =
        "kova: another run is putting its outputs in .; "
        "waiting for it, at most a minute\n";
    if (c.drop_box != 0) {
      // The old files are planted while the directory is still open to the test, and only then is
      // its mode changed. If the runs' user can read it anyway, the locks would not go by file and
      // the case is skipped.
      o = as_unprivileged(b);
      ::chmod(hold.c_str(), 0666);
      for (const std::string& n : names) {
        const std::string path = b.out + "/" + n;
        write_file(path, "old " + n);
        ::chmod(path.c_str(), c.old_files);
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        planted.emplace_back(st.st_dev, st.st_ino);
      }
      ::chmod(b.out.c_str(), c.drop_box);
      if (user_may(o.uid, b.out, R_OK))
        GTEST_SKIP() << "the run's user may read any directory";
    }
    RunResult first, second;
    Watchdog first_dog, second_dog;
    // The options are copied into the thread, because each run adds its own on_started and only
    // the first gets the hold.
    std::thread first_run([&, o] {
      std::vector<std::string> args = {"--days", "7"};
      args.insert(args.end(), outputs.begin(), outputs.end());
      RunOptions with_hold = o;
      // The second renameat call is the one held, so kova.lst is already in place and the forms
      // are not.
      with_file_fault(with_hold, "KOVA_TEST_HOLD", "renameat:2:" + hold);
      with_hold.on_started = [&](int pid) { first_dog.watch(pid, 30); };
      first = b.run_with(args, with_hold);
    });
    int held = open_hold(hold, 20);  // the first waits
    // The second run waits on the first old file, in the locks' order, that
    // the first run has not replaced by now.
    std::pair<dev_t, ino_t> first_lock = {~dev_t{0}, ~ino_t{0}};
    for (const std::string& n : names) {
      struct stat st;
      if (::stat((b.out + "/" + n).c_str(), &st) != 0) continue;
      const std::pair id(st.st_dev, st.st_ino);
      // Files the first run has replaced are passed over, and the lowest device and inode of the
      // rest wins: with inodes 12, 10 and 15 it is the file at 10. In the first case nothing was
      // planted, so no name gets past this and the directory's message stands.
      if (std::find(planted.begin(), planted.end(), id) == planted.end() ||
          id > first_lock)
        continue;
      first_lock = id;
      // The listing is shown by its full path and a form by the name given on the command line.
      waited = "kova: " + (n == "kova.lst" ? b.listing_path() : n) +
               " is locked by another process; waiting for it, at most a "
               "minute\n";
    }
    std::thread second_run([&, o] {
      std::vector<std::string> args = {"--days", "30"};
      args.insert(args.end(), outputs.begin(), outputs.end());
      RunOptions watched = o;
      watched.on_started = [&](int pid) { second_dog.watch(pid, 30); };
      second = b.run_with(args, watched);
    });
    // Gives the second run time to reach the lock and say that it waits. If the first were let go
    // sooner, there might be no wait to report.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Closing the only writing end lets the first run's read end, so it finishes its renames and
    // gives up its locks.
    if (held >= 0) ::close(held);
    first_run.join();
    second_run.join();
    ::chmod(b.out.c_str(), 0755);
    // Checked only after both threads are joined: leaving the test with one still running would
    // end the whole test program. The directory's mode is set back first, so that the outputs can
    // be listed.
    EXPECT_GE(held, 0) << "the first run never came to its second rename";
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, waited);
    // Every output from the second run, which committed last.
    for (const std::string& n : names)
      EXPECT_NE(read_file(b.out + "/" + n).find("OLDER.ZIP"), std::string::npos)
          << n;
    // 29 is the length of "kova.html kova.json kova.txt " with its spaces: 10 + 10 + 9. Anything
    // more would be a temporary file left by one of the runs.
    EXPECT_EQ(leftovers(b.out).size(), 29u) << leftovers(b.out);  // the forms
  }
}

}  // namespace
