// The real binary against faults of the file system: inputs it may not read,
// a listing it may not write, a disk that fills up, too few descriptors, and a
// file list that changes between its two readings. No terminal: the reports
// go to standard error.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "file_faults.h"
#include "plain_board.h"
#include "test_util.h"
#include "unprivileged.h"

namespace {

using Board = PlainBoard;

TEST(Faults, InputsThatCannotBeOpenedArePassedOver) {
  enum class Fault {
    kListUnreadable,
    kListIsDirectory,
    kAreaFileUnreadable,
    kAreaFileIsDirectory
  };
  const struct {
    const char* label;
    Fault fault;
  } cases[] = {
      {"file list of mode 000", Fault::kListUnreadable},
      {"directory in place of a file list", Fault::kListIsDirectory},
      {"farea.dat of mode 000", Fault::kAreaFileUnreadable},
      {"directory in place of farea.dat", Fault::kAreaFileIsDirectory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    const std::string first = new_entry("FIRST.ZIP", 100);
    const std::string last = new_entry("LAST.ZIP", 20);
    b.area("First", first);
    b.area("Broken", new_entry("BROKEN.ZIP", 3));
    b.area("Last", last);
    RunOptions o = as_unprivileged(b);
    std::string broken;
    switch (c.fault) {
      case Fault::kListUnreadable:
        broken = b.list_path(2);
        ::chmod(broken.c_str(), 0);
        break;
      case Fault::kListIsDirectory:
        broken = b.list_path(2);
        std::filesystem::remove(broken);
        make_dirs(broken);
        break;
      case Fault::kAreaFileUnreadable:
        broken = b.farea_path;
        ::chmod(broken.c_str(), 0);
        break;
      case Fault::kAreaFileIsDirectory:
        broken = b.farea_path;
        std::filesystem::remove(broken);
        make_dirs(broken);
        break;
    }
    if (!std::filesystem::is_directory(broken)) {
      ASSERT_FALSE(user_may(o.uid, broken, R_OK))
          << "the fault is not real for the user kova runs as";
    }
    RunResult r = b.run(o);
    EXPECT_EQ(r.out, "");
    const char* why = c.fault == Fault::kListUnreadable ||
                              c.fault == Fault::kAreaFileUnreadable
                          ? "Permission denied"
                          : "Is a directory";
    if (c.fault == Fault::kListUnreadable ||
        c.fault == Fault::kListIsDirectory) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err,
                "kova: Can't open Files.lst in C:\\BBS\\AREA2 (area 2, "
                "C:\\BBS\\AREA2\\FILES.BBS at " +
                    broken + ": " + why + ")\n");
      EXPECT_EQ(b.listing(),
                expected_header() + section(1, "First", first, 1, 100) +
                    section(3, "Last", last, 1, 20) + expected_totals(2, 120));
    } else {
      // No area table, no board to list: the run fails before the listing.
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "kova: Can't open C:\\BBS\\mwork\\farea.dat: Bad "
                "Write permission (" +
                    broken + ": " + why + ")\n");
      EXPECT_FALSE(file_exists(b.listing_path()));
    }
  }
}

// Removes a symbolic link before the board's clean-up, which chmods what it
// finds and would change the mode of the link's target (a device file).
struct LinkRemover {
  std::string path;
  ~LinkRemover() {
    if (path.empty()) return;
    ::chmod(path.substr(0, path.rfind('/')).c_str(), 0755);
    ::unlink(path.c_str());
  }
};

TEST(Faults, ListingThatCannotBeWrittenIsNeverASuccess) {
  enum class Old { kNone, kReadOnlyFile, kWritableFile, kDirectory, kFullDisk };
  const std::string old_bytes = "old listing\r\n";
  const struct {
    const char* label;
    mode_t out_mode;
    Old old;
    int status;
    const char* why;  // the detail of the report; empty: no report
  } cases[] = {
      {"read-only directory", 0555, Old::kNone, 1, "cannot create"},
      {"kova.lst is a directory", 0777, Old::kDirectory, 1, "Is a directory"},
      {"read-only old listing in a writable directory", 0777,
       Old::kReadOnlyFile, 0, ""},
      {"read-only old listing in a read-only directory", 0555,
       Old::kReadOnlyFile, 1, "cannot create"},
      // The finished listing copied in: the one way a listing gets there.
      {"writable old listing in a read-only directory", 0555,
       Old::kWritableFile, 0, ""},
      // Replaced, not followed.
      {"kova.lst a link to a full disk", 0777, Old::kFullDisk, 0, ""},
      {"kova.lst a link to a full disk, in a read-only directory", 0555,
       Old::kFullDisk, 1, "cannot create"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.old == Old::kFullDisk && !file_exists("/dev/full")) continue;
    Board b;
    const std::string list = new_entry("ONE.ZIP", 7);
    b.area("Only", list);
    RunOptions o = as_unprivileged(b);
    const std::string lst = b.listing_path();
    LinkRemover link;
    switch (c.old) {
      case Old::kNone:
        break;
      case Old::kReadOnlyFile:
        write_file(lst, old_bytes);
        ::chmod(lst.c_str(), 0444);
        ASSERT_FALSE(user_may(o.uid, lst, W_OK));
        break;
      case Old::kWritableFile:
        write_file(lst, old_bytes);
        ::chmod(lst.c_str(), 0666);
        break;
      case Old::kDirectory:
        make_dirs(lst);
        break;
      case Old::kFullDisk:
        ASSERT_EQ(::symlink("/dev/full", lst.c_str()), 0);
        link.path = lst;
        break;
    }
    ::chmod(b.out.c_str(), c.out_mode);
    if (c.out_mode == 0555) {
      ASSERT_FALSE(user_may(o.uid, b.out, W_OK));
    }
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    std::string why = c.why;
    if (why == "cannot create")
      why = "cannot create a file in " + b.out + ": Permission denied";
    EXPECT_EQ(r.err, why.empty()
                         ? ""
                         : "kova: Can't open " + lst +
                               ": Bad Write permission (" + why + ")\n");
    const std::string listed = expected_header() +
                               section(1, "Only", list, 1, 7) +
                               expected_totals(1, 7);
    switch (c.old) {
      case Old::kNone:
        EXPECT_FALSE(file_exists(lst));
        break;
      case Old::kReadOnlyFile:
      case Old::kWritableFile:
        EXPECT_EQ(b.listing(), c.status == 0 ? listed : old_bytes);
        break;
      case Old::kDirectory:
        EXPECT_TRUE(std::filesystem::is_directory(lst));
        break;
      case Old::kFullDisk:
        EXPECT_EQ(std::filesystem::is_symlink(lst), c.status != 0);
        if (c.status == 0) {
          EXPECT_EQ(b.listing(), listed);
        }
        break;
    }
    ::chmod(b.out.c_str(), 0755);
    EXPECT_EQ(leftovers(b.out), "");
  }
}

// Where kova.lst cannot be replaced by a rename, the finished listing is
// copied into it: yesterday's listing stays byte for byte until the copy,
// and only a failure during the copy can cut it (and says so).
TEST(Faults, ListingCopiedInWhereItCannotBeRenamed) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "the cases need files of another user: run as root";
  enum class Dir { kReadOnly, kSticky, kDropBox };
  enum class Want { kWhole, kOld, kCut };
  const std::string old_bytes = "yesterday's listing, long enough\r\n";
  const struct {
    const char* label;
    Dir dir;
    bool old_exists;
    bool hard_link;
    std::map<std::string, std::string> faults;  // the shim's variables
    long file_size_limit;
    Want want;
    const char* err;  // with P for the listing's path, D its directory
  } cases[] = {
      {"read-only directory, writable kova.lst",
       Dir::kReadOnly,
       true,
       false,
       {},
       -1,
       Want::kWhole,
       ""},
      {"a file-size limit below the new listing",
       Dir::kReadOnly,
       true,
       false,
       {},
       200,
       Want::kOld,
       "kova: Can't write $P (File too large)\n"},
      {"no room to reserve",
       Dir::kReadOnly,
       true,
       false,
       {{"KOVA_TEST_FALLOCATE", "28"}},
       -1,
       Want::kOld,
       "kova: Can't write $P (No space left on device)\n"},
      {"no reserving, and the disk fills during the copy",
       Dir::kReadOnly,
       true,
       false,
       {{"KOVA_TEST_FALLOCATE", "95"}, {"KOVA_TEST_PWRITE_ROOM", "100"}},
       -1,
       Want::kCut,
       "kova: Can't write $P (No space left on device)\n"
       "kova: $P may now be incomplete\n"},
      {"kova.lst a hard link",
       Dir::kReadOnly,
       true,
       true,
       {},
       -1,
       Want::kOld,
       "kova: Can't open $P: Bad Write permission (cannot create a file in $D: "
       "Permission denied; kova.lst has other names)\n"},
      // The new listing is built in a private file in $TMPDIR all the same:
      // made with a name there and unnamed at once.
      {"no O_TMPFILE",
       Dir::kReadOnly,
       true,
       false,
       {{"KOVA_TEST_NO_TMPFILE", "1"}},
       -1,
       Want::kWhole,
       ""},
      {"$TMPDIR full: /tmp is tried",
       Dir::kReadOnly,
       true,
       false,
       {{"TMPDIR", "/var/kova-full"},
        {"KOVA_TEST_FULL_DIRS", "/var/kova-full"}},
       -1,
       Want::kWhole,
       ""},
      {"$TMPDIR and /tmp full",
       Dir::kReadOnly,
       true,
       false,
       {{"TMPDIR", "/var/kova-full"},
        {"KOVA_TEST_FULL_DIRS", "/var/kova-full:/tmp"}},
       -1,
       Want::kOld,
       "kova: Can't write $P (no room for its new copy in /var/kova-full: No "
       "space left on device)\n"},
      {"sticky directory, another user's writable kova.lst",
       Dir::kSticky,
       true,
       false,
       {},
       -1,
       Want::kWhole,
       ""},
      {"sticky directory, another user's kova.lst a hard link",
       Dir::kSticky,
       true,
       true,
       {},
       -1,
       Want::kOld,
       "kova: Can't open $P: Bad Write permission (Operation not permitted; "
       "kova.lst has other names)\n"},
      {"drop box (0733), no old listing",
       Dir::kDropBox,
       false,
       false,
       {},
       -1,
       Want::kWhole,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    const std::string list = new_entry("ONE.ZIP", 7) + new_entry("TWO.ZIP", 8);
    b.area("Only", list);
    RunOptions o = as_unprivileged(b);
    const std::string lst = b.listing_path();
    const std::string other = b.dir / "other-name";
    if (c.old_exists) {
      write_file(lst, old_bytes);
      ::chmod(lst.c_str(), 0666);  // root's, written by all
    }
    if (c.hard_link) {
      ASSERT_EQ(::link(lst.c_str(), other.c_str()), 0);
    }
    const mode_t modes[] = {0555, 01777, 0733};
    ::chmod(b.out.c_str(), modes[static_cast<int>(c.dir)]);
    if (c.dir == Dir::kReadOnly) {
      ASSERT_FALSE(user_may(o.uid, b.out, W_OK));
    }
    for (const auto& [name, value] : c.faults) with_file_fault(o, name, value);
    o.file_size_limit = c.file_size_limit;
    RunResult r = b.run(o);
    const std::string whole = expected_header() +
                              section(1, "Only", list, 2, 15) +
                              expected_totals(2, 15);
    std::string err = c.err;
    for (size_t at; (at = err.find("$P")) != std::string::npos;)
      err.replace(at, 2, lst);
    for (size_t at; (at = err.find("$D")) != std::string::npos;)
      err.replace(at, 2, b.out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, c.want == Want::kWhole ? 0 : 1);
    EXPECT_EQ(r.signal, 0);
    ::chmod(b.out.c_str(), 0755);
    const std::string now = b.listing();
    switch (c.want) {
      case Want::kWhole:
        EXPECT_EQ(now, whole);
        break;
      case Want::kOld:
        EXPECT_EQ(now, old_bytes);
        break;
      case Want::kCut:
        EXPECT_NE(now, old_bytes);
        EXPECT_NE(now, whole);
        break;
    }
    if (c.hard_link) {
      EXPECT_EQ(read_file(other), old_bytes);
    }
    struct stat st;
    ASSERT_EQ(::stat(lst.c_str(), &st), 0);
    // Copied into, not replaced: the old file with its owner.
    if (c.old_exists) {
      EXPECT_EQ(st.st_uid, 0u);
    }
    EXPECT_EQ(leftovers(b.out), "");
  }
}

TEST(Faults, TheCopyGoesIntoTheFileThatIsKovaLstAtTheMomentOfTheCopy) {
  // kova.lst and kova.txt copied in (a directory of mode 555); the hold
  // comes after kova.lst is prepared, at kova.txt's flush, and the change
  // is made there, before the commit's first byte.
  const struct {
    const char* label;
    bool linked;  // given a second name, else moved aside for a new file
  } cases[] = {{"moved aside, a new kova.lst put there", false},
               {"given a second name", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    const std::string list = new_entry("ONE.ZIP", 7);
    b.area("Only", list);
    const std::string old_bytes = "yesterday's listing\r\n";
    const std::string lst = b.listing_path();
    const std::string moved = b.out + "/kova.old";
    const std::string other = b.dir / "backup.lst";
    write_file(lst, old_bytes);
    write_file(b.out + "/kova.txt", "old text");
    RunOptions o = as_unprivileged(b);
    for (const std::string& f : {lst, b.out + "/kova.txt"})
      ::chmod(f.c_str(), 0666);
    ::chmod(b.out.c_str(), 0555);
    if (user_may(o.uid, b.out, W_OK))
      GTEST_SKIP() << "the run's user may write anywhere";
    const std::string hold = b.dir / "hold";
    ASSERT_EQ(::mkfifo(hold.c_str(), 0666), 0);
    with_file_fault(o, "KOVA_TEST_HOLD", "fsync:2:" + hold);
    std::thread changer([&] {
      int fd = ::open(hold.c_str(), O_WRONLY | O_CLOEXEC);
      if (c.linked) {
        EXPECT_EQ(::link(lst.c_str(), other.c_str()), 0);
      } else {
        ::rename(lst.c_str(), moved.c_str());
        write_file(lst, "FRESH\r\n");
        ::chmod(lst.c_str(), 0666);
      }
      if (fd >= 0) ::close(fd);
    });
    Watchdog dog;
    o.on_started = [&](int pid) { dog.watch(pid, 20); };
    RunResult r = b.run_with({"--text", "kova.txt"}, o);
    changer.join();
    ::chmod(b.out.c_str(), 0755);
    if (c.linked) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "kova: Can't write " + lst +
                           " (it was given another name during the run: Too "
                           "many links)\n");
      EXPECT_EQ(read_file(other), old_bytes);
      EXPECT_EQ(b.listing(), old_bytes);
      EXPECT_EQ(read_file(b.out + "/kova.txt"), "old text");
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(read_file(moved), old_bytes);
      EXPECT_EQ(b.listing(), expected_header() +
                                 section(1, "Only", list, 1, 7) +
                                 expected_totals(1, 7));
    }
  }
}

TEST(Faults, ALockThatAnotherProcessHoldsIsWaitedForAMinuteAndSaidSo) {
  const struct {
    const char* label;
    bool released;  // after two seconds; else never, on a clock 60 times
                    // as fast
  } cases[] = {{"released after two seconds", true}, {"never released", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    const std::string list = new_entry("ONE.ZIP", 7);
    b.area("Only", list);
    const std::string old_bytes = "yesterday's listing\r\n";
    const std::string lst = b.listing_path();
    write_file(lst, old_bytes);
    RunOptions o = as_unprivileged(b);
    ::chmod(lst.c_str(), 0666);
    ::chmod(b.out.c_str(), 0555);
    if (user_may(o.uid, b.out, W_OK))
      GTEST_SKIP() << "the run's user may write anywhere";
    // Another program's lock, as the copy's way takes its own.
    int held = ::open(lst.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::thread releaser;
    if (c.released) {
      releaser = std::thread([held] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::flock(held, LOCK_UN);
      });
    } else {
      with_file_fault(o, "KOVA_TEST_CLOCK_SPEED", "60");
    }
    Watchdog dog;
    o.on_started = [&](int pid) { dog.watch(pid, 20); };
    const auto start = std::chrono::steady_clock::now();
    RunResult r = b.run(o);
    const auto took = std::chrono::steady_clock::now() - start;
    if (releaser.joinable()) releaser.join();
    ::close(held);
    ::chmod(b.out.c_str(), 0755);
    const std::string waiting =
        "kova: " + lst +
        " is locked by another process; waiting for it, at most a minute\n";
    if (c.released) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, waiting);
      EXPECT_EQ(b.listing(), expected_header() +
                                 section(1, "Only", list, 1, 7) +
                                 expected_totals(1, 7));
      EXPECT_GE(took, std::chrono::milliseconds(1900));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, waiting + "kova: Can't write " + lst +
                           " (it was held locked by another process: "
                           "Resource temporarily unavailable)\n");
      EXPECT_EQ(b.listing(), old_bytes);
      EXPECT_LT(took, std::chrono::seconds(5));
    }
  }
}

// A replaced listing keeps the old one's group and read-write bits, never a
// symbolic link's target's; with no old file it gets 0666 less the umask.
TEST(Faults, AFilesystemWithoutLocksStillTakesTheListing) {
  // NFS without its lock daemon says "No locks available" to every flock:
  // the listing is made all the same, unguarded against a sweep that
  // cannot take a lock there either.
  const struct {
    const char* label;
    bool unnamed;
  } cases[] = {{"with O_TMPFILE", true}, {"without O_TMPFILE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    const std::string list = new_entry("ONE.ZIP", 7);
    b.area("Only", list);
    write_file(b.listing_path(), "yesterday's listing\r\n");
    RunOptions o;
    with_file_fault(o, "KOVA_TEST_NO_LOCKS", "1");
    if (!c.unnamed) with_file_fault(o, "KOVA_TEST_NO_TMPFILE", "1");
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(b.listing(), expected_header() + section(1, "Only", list, 1, 7) +
                               expected_totals(1, 7));
    EXPECT_EQ(leftovers(b.out), "");
  }
}

TEST(Faults, ReplacedListingKeepsItsPermissionsAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting a file's group needs root";
  const gid_t nogroup = 65534;
  enum class Old { kNone, kFile, kLink };
  const struct {
    const char* label;
    Old old;
    mode_t mode;
    gid_t group;
    mode_t want_mode;
    gid_t want_group;
  } cases[] = {
      {"rw-rw-r-- of another group", Old::kFile, 0664, nogroup, 0664, nogroup},
      {"set-user-id and executable bits are not kept", Old::kFile, 04755, 0,
       0644, 0},
      {"no old listing", Old::kNone, 0, 0, 0600, 0},
      {"a link's target is not the old listing", Old::kLink, 0664, nogroup,
       0600, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    b.area("Only", new_entry("ONE.ZIP", 7));
    const std::string lst = b.listing_path();
    const std::string target = b.dir / "target";
    if (c.old != Old::kNone) {
      write_file(target, "old");
      ASSERT_EQ(::chown(target.c_str(), 0, c.group), 0);
      ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
      if (c.old == Old::kFile)
        std::filesystem::rename(target, lst);
      else
        ASSERT_EQ(::symlink(target.c_str(), lst.c_str()), 0);
    }
    mode_t before = ::umask(077);
    RunResult r = b.run();
    ::umask(before);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::lstat(lst.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.want_mode);
    EXPECT_EQ(st.st_gid, c.want_group);
  }
}

TEST(Faults, WriteCutShortByTheFileSizeLimitIsNeverASuccess) {
  Board b;
  // Larger than the writer's 64 KiB buffer, so a write fails mid-section.
  std::string big;
  long big_bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    big += new_entry("F" + std::to_string(i) + ".ZIP", i);
    big_bytes += i;
  }
  const std::string small = new_entry("SMALL.ZIP", 42);
  b.area("Big", big);
  b.area("Small", small);
  const std::string header = expected_header();
  const std::string first = section(1, "Big", big, 3000, big_bytes);
  const std::string second = section(2, "Small", small, 1, 42);
  const std::string full =
      header + first + second + expected_totals(3001, big_bytes + 42);
  ASSERT_GT(first.size(), 64u * 1024);
  const long sections_end =
      static_cast<long>(header.size() + first.size() + second.size());
  const struct {
    const char* label;
    long limit;
  } cases[] = {
      {"a few KB", 4096},
      {"one byte short of the first section's end",
       static_cast<long>(header.size() + first.size()) - 1},
      {"no room left for the grand totals", sections_end},
      {"cut inside the grand totals", sections_end + 30},
      {"one byte short of the whole listing",
       static_cast<long>(full.size()) - 1},
      {"exactly the whole listing", static_cast<long>(full.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(b.listing_path(), "yesterday's listing");
    RunOptions o;
    o.file_size_limit = c.limit;
    RunResult r = b.run(o);
    bool fits = c.limit >= static_cast<long>(full.size());
    EXPECT_EQ(r.status, fits ? 0 : 1);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, fits ? ""
                          : "kova: Can't write " + b.listing_path() +
                                " (File too large)\n");
    // Whole or not at all: a cut-off listing never replaces the old one.
    EXPECT_EQ(b.listing(), fits ? full : "yesterday's listing");
    EXPECT_EQ(leftovers(b.out), "");
  }
}

// A first area whose entries fill more than one output block, then an area
// with no list, then a small one: a run that ends at the first area never
// looks for the missing list.
void add_areas_past_one_block(Board& b) {
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += new_entry("F" + std::to_string(i) + ".ZIP", i);
  b.area("Big", big);
  b.record("Missing");
  b.area("Small", new_entry("SMALL.ZIP", 42));
}

TEST(Faults, AFullDiskIsToldAtTheAreaWhoseBytesMetIt) {
  // The listing goes out in blocks; the first area's entries fill more than
  // one, so the disk is met by a block of that area's bytes, and the run
  // ends there: the second area's missing list is never looked for. (Bytes
  // still in the buffer are written, and a full disk met, with a later
  // block.)
  Board b;
  add_areas_past_one_block(b);
  for (long room : {0L, 4096L, 60000L}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    write_file(b.listing_path(), "yesterday's listing");
    RunOptions o;
    with_file_fault(o, "KOVA_TEST_WRITE_ROOM", std::to_string(room));
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kova: Can't write " + b.listing_path() +
                         " (No space left on device)\n");
    EXPECT_EQ(b.listing(), "yesterday's listing");
    EXPECT_EQ(leftovers(b.out), "");
  }
  // With room for it all, the run goes on to the missing list and ends well.
  RunOptions o;
  with_file_fault(o, "KOVA_TEST_WRITE_ROOM", "100000000");
  RunResult r = b.run(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(
      r.err.starts_with("kova: Can't open Files.lst in "
                        "C:\\BBS\\AREA2 (area 2, "))
      << r.err;
}

TEST(Faults, AFormsFullDiskIsToldAtTheAreaWhoseBytesMetIt) {
  // As for kova.lst, which goes to a device here so that only the form's
  // file meets the full disk: the run ends at the first area, and the
  // second area's missing list is never looked for.
  Board b;
  add_areas_past_one_block(b);
  for (const char* option : {"--text", "--html", "--json", "--atom"}) {
    SCOPED_TRACE(option);
    const std::string form = b.out + "/form";
    write_file(form, "yesterday's form");
    RunOptions o;
    with_file_fault(o, "KOVA_TEST_WRITE_ROOM", "0");
    RunResult r = b.run_with({"--output", "/dev/null", option, form,
                              "--site=https://bbs.example.org/"},
                             o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kova: Can't write " + form + " (No space left on device)\n");
    EXPECT_EQ(read_file(form), "yesterday's form");
    EXPECT_EQ(leftovers(b.out), "form ");  // and no new file beside it
  }
}

TEST(Faults, ThePagesCopyOfItsSectionsMeetsAFullDiskEitherWay) {
  // The page is put together at the end from its sections' file, within
  // the kernel or, where the two files cannot be joined so, through a
  // buffer: a full disk met in that copy is told, and an error of the
  // kernel's copy is not passed over for the other way.
  Board b;
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += new_entry("F" + std::to_string(i) + ".ZIP", i);
  b.area("Big", big);
  const std::string page = b.out + "/page.html";
  auto run = [&](long room, long copy_error) {
    write_file(page, "yesterday's page");
    RunOptions o;
    if (room >= 0)
      with_file_fault(o, "KOVA_TEST_WRITE_ROOM", std::to_string(room));
    if (copy_error != 0)
      with_file_fault(o, "KOVA_TEST_COPY_RANGE", std::to_string(copy_error));
    return b.run_with({"--output", "/dev/null", "--html", page}, o);
  };
  ASSERT_EQ(run(-1, 0).status, 0);
  const std::string whole = read_file(page);
  const long size = static_cast<long>(whole.size());
  ASSERT_GT(size, 2 * 64 * 1024);
  for (long copy_error : {0L, static_cast<long>(EXDEV)}) {
    SCOPED_TRACE(copy_error == 0 ? "in the kernel" : "through a buffer");
    // Past the sections' own file, short of the page's footer: the disk
    // fills in the copy (or, were the copy to pass it over, at the footer).
    RunResult full = run(size - 400, copy_error);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err,
              "kova: Can't write " + page + " (No space left on device)\n");
    EXPECT_EQ(read_file(page), "yesterday's page");
    RunResult fits = run(size, copy_error);
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(read_file(page), whole);
  }
  RunResult failed = run(-1, EIO);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "kova: Can't write " + page + " (Input/output error)\n");
  EXPECT_EQ(read_file(page), "yesterday's page");
  EXPECT_EQ(leftovers(b.out), "page.html ");
}

TEST(Faults, TooFewFileDescriptorsNeverGiveAnIncompleteListingAndStatusZero) {
  Board b;
  const std::string one = new_entry("ONE.ZIP", 1);
  const std::string two = new_entry("TWO.ZIP", 2);
  b.area("One", one);
  b.area("Two", two);
  const std::string full = expected_header() + section(1, "One", one, 1, 1) +
                           section(2, "Two", two, 1, 2) + expected_totals(2, 3);
  // The limit that leaves kova one descriptor depends on what this process
  // holds open, so the limits are tried upwards until runs succeed.
  bool saw_no_handle = false;
  int completes = 0;
  for (int limit = 0; limit <= 256 && completes < 3; ++limit) {
    SCOPED_TRACE("descriptor limit " + std::to_string(limit));
    std::filesystem::remove(b.listing_path());
    RunOptions o;
    o.fd_limit = limit;
    // LeakSanitizer needs a descriptor of its own at exit to look for leaks.
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";
    RunResult r = b.run(o);
    std::string listing = b.listing();
    EXPECT_EQ(r.signal, 0);
    if (r.status == 0) {
      ++completes;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(listing, full);
      continue;
    }
    EXPECT_EQ(completes, 0) << "a larger limit failed where a smaller one "
                               "did not";
    EXPECT_FALSE(file_exists(b.listing_path())) << "a failed run left one";
    EXPECT_EQ(leftovers(b.out), "");
    if (r.status == 127) continue;  // the loader found no descriptor for libc
    EXPECT_EQ(r.status, 1) << r.err;
    bool no_handle =
        r.err.starts_with("kova: Can't open ") &&
        r.err.find(": No More Handle Available (") != std::string::npos &&
        r.err.find('\n') == r.err.size() - 1;
    EXPECT_TRUE(no_handle) << r.err;
    saw_no_handle = saw_no_handle || no_handle;
  }
  EXPECT_TRUE(saw_no_handle);
  EXPECT_EQ(completes, 3);
}

TEST(Faults, FileListThatChangesBetweenTheTwoReadings) {
  const std::string fresh = new_entry("FRESH.ZIP", 300);
  const std::string later = new_entry("LATER.ZIP", 4000);
  const std::string stale = old_entry("STALE.ZIP");
  const std::string steady = new_entry("STEADY.ZIP", 5);
  const struct {
    const char* label;
    std::string first, second;
    bool remove;
    bool second_opened;
    bool has_section;  // the changing area's, with these lines and totals
    std::string copied;
    long files, bytes;
    bool reported;  // the list, missing at the second opening
  } cases[] = {
      {"its new entries vanish", fresh + stale, stale, false, true, true, "", 0,
       0, false},
      {"it becomes empty", fresh + stale, "", false, true, true, "", 0, 0,
       false},
      {"it gains a new entry", fresh, fresh + later, false, true, true,
       fresh + later, 2, 4300, false},
      {"it is removed", fresh, "", true, false, false, "", 0, 0, true},
      {"no new entry at the scan: no second opening", stale, fresh, false,
       false, false, "", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    b.record("Changing");
    b.area("Steady", steady);
    // The scan's opening swaps the list for its second state (or removes
    // it) at once, so that the writing pass can only read that one.
    const std::string path = b.list_path(1);
    write_file(path, c.first);
    if (!c.remove) write_file(path + ".next", c.second);
    RunOptions o;
    with_file_fault(o, "KOVA_TEST_SWAP_LIST", path);
    RunResult r = b.run(o);
    EXPECT_EQ(read_file(path + ".opens"), c.second_opened ? "oo" : "o");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.reported
                         ? "kova: Can't open Files.lst in "
                           "C:\\BBS\\AREA1 (area 1, "
                           "C:\\BBS\\AREA1\\FILES.BBS at " +
                               b.list_path(1) + ": No such file or directory)\n"
                         : "");
    std::string changing =
        c.has_section ? section(1, "Changing", c.copied, c.files, c.bytes) : "";
    EXPECT_EQ(b.listing(), expected_header() + changing +
                               section(2, "Steady", steady, 1, 5) +
                               expected_totals(1 + c.files, 5 + c.bytes));
  }
}

}  // namespace
