// The real binary in a hostile or unlucky environment: runs that race, a
// listing swapped for a link while kova works, lists that lead back to the
// listing, signals part-way, a directory deeper than any path may name, the
// host's memory and stack limits, and a standard error nobody reads. No
// terminal: the reports go to standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "file_faults.h"
#include "plain_board.h"
#include "test_util.h"
#include "unprivileged.h"

namespace {

using Board = PlainBoard;

// The files `pid` holds open in `dir`, named or not (an unnamed one reads
// as "#inode (deleted)").
std::string files_open_in(int pid, const std::string& dir) {
  std::string names;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
    std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.starts_with(dir + "/")) names += target.substr(dir.size() + 1);
  }
  return names;
}

// Area 1 a plain list, area 2 a FIFO that holds kova until the test lets it
// go (old entries only: the writing pass does not open it again), area 3 a
// plain list. While held, the new file already has the header and area 1.
struct HeldBoard {
  Board b;
  std::string first = new_entry("FIRST.ZIP", 100);
  std::string held = old_entry("HELD.ZIP");
  std::string last = new_entry("LAST.ZIP", 20);
  HeldBoard() {
    b.area("First", first);
    b.record("Held");
    b.area("Last", last);
    std::filesystem::remove(b.list_path(2));
    if (::mkfifo(b.list_path(2).c_str(), 0644) != 0) std::abort();
  }
  std::string full() const {
    return expected_header() + section(1, "First", first, 1, 100) +
           section(3, "Last", last, 1, 20) + expected_totals(2, 120);
  }
  // The FIFO's writing end once kova has it open for reading; -1 after 20 s.
  int wait_for_reader() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int fd =
          ::open(b.list_path(2).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) return fd;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  void release(int fd) const {
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // kova may have gone (a signal case): EPIPE, not this process's end.
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    if (::write(fd, held.data(), held.size()) < 0 && errno == EPIPE) {
      const struct timespec now = {0, 0};
      ::sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(fd);
  }
};

TEST(Reliability, TwoRunsRacingInOneDirectoryEachWriteAWholeListing) {
  Board b;
  std::string full = expected_header();
  long files = 0, bytes = 0;
  for (int a = 1; a <= 20; ++a) {
    std::string list;
    long area_bytes = 0;
    for (int i = 0; i < 4000; ++i) {
      list += new_entry("F" + std::to_string(i) + ".ZIP", i + a);
      area_bytes += i + a;
    }
    b.area("Area " + std::to_string(a), list);
    full += section(a, "Area " + std::to_string(a), list, 4000, area_bytes);
    files += 4000;
    bytes += area_bytes;
  }
  full += expected_totals(files, bytes);
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    RunResult first, second;
    std::thread other([&] { second = b.run(); });
    first = b.run();
    other.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.err + second.err, "");
    // Compared whole, not diffed: the listings run to megabytes.
    const std::string listing = b.listing();
    ASSERT_TRUE(listing == full)
        << "a listing of " << listing.size()
        << " bytes where the whole one has " << full.size();
    EXPECT_EQ(leftovers(b.out), "");
  }
}

TEST(Reliability, WhatIsSwappedInAtTheListingMidRunIsReplacedNotWritten) {
  enum class Swap { kLinkToFile, kLinkToDirectory, kHardLink };
  const struct {
    const char* label;
    Swap swap;
  } cases[] = {
      {"a symbolic link to a file outside", Swap::kLinkToFile},
      {"a symbolic link to a directory outside", Swap::kLinkToDirectory},
      {"a hard link to a file outside", Swap::kHardLink},
  };
  const std::string victim_bytes = "not kova's to write\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HeldBoard h;
    Board& b = h.b;
    write_file(b.listing_path(), "yesterday's listing");
    const std::string victim = b.dir / "victim";
    const std::string victim_dir = b.dir / "victim.d";
    write_file(victim, victim_bytes);
    make_dirs(victim_dir);
    bool held = false;
    RunOptions o;
    o.on_started = [&](int) {
      int fd = h.wait_for_reader();
      held = fd >= 0;
      // Made outside, then renamed in: the name is never missing.
      const std::string swap = b.dir / "swap";
      int made = -1;
      switch (c.swap) {
        case Swap::kLinkToFile:
          made = ::symlink(victim.c_str(), swap.c_str());
          break;
        case Swap::kLinkToDirectory:
          made = ::symlink(victim_dir.c_str(), swap.c_str());
          break;
        case Swap::kHardLink:
          made = ::link(victim.c_str(), swap.c_str());
          break;
      }
      EXPECT_EQ(made, 0) << "the swap was not made";
      ::rename(swap.c_str(), b.listing_path().c_str());
      h.release(fd);
    };
    RunResult r = b.run(o);
    EXPECT_TRUE(held);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(victim), victim_bytes);
    EXPECT_TRUE(std::filesystem::is_empty(victim_dir));
    EXPECT_FALSE(std::filesystem::is_symlink(b.listing_path()));
    EXPECT_EQ(b.listing(), h.full());
    EXPECT_EQ(leftovers(b.out), "");
  }
}

TEST(Reliability, FileListsThatLeadBackToTheListingEndTheRun) {
  // The old listing, read as a list: it holds one new entry.
  const std::string old_listing = new_entry("OLD.ZIP", 9);
  const std::string after = new_entry("AFTER.ZIP", 4);
  {
    SCOPED_TRACE("a list naming kova.lst would lose its entries");
    Board b;
    write_file(b.listing_path(), old_listing);
    b.record("Self", "D:\\KOVA.LST");
    b.area("After", after);
    RunResult r = b.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kova: the listing ./kova.lst is the file list of area 1\n");
    EXPECT_EQ(b.listing(), old_listing);
    EXPECT_EQ(leftovers(b.out), "");
  }
  {
    SCOPED_TRACE("lists through /proc/self/fd, one of them the new file");
    Board b;
    const int first_fd = 3, last_fd = 6;
    for (int fd = first_fd; fd <= last_fd; ++fd)
      b.record("Fd " + std::to_string(fd), "P:\\" + std::to_string(fd));
    b.area("After", after);
    RunOptions o;
    o.env["KOVA_DRIVE_P"] = "/proc/self/fd";
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 1) << r.err;
    // Which number the new file has is kova's business; one of them is it.
    EXPECT_NE(r.err.find("kova: the listing ./kova.lst is the file list of "
                         "area "),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(file_exists(b.listing_path()));
    EXPECT_EQ(leftovers(b.out), "");
  }
}

// Until `pid` has ended (a zombie), at most about 5 s.
void wait_for_end(int pid) {
  siginfo_t info;
  for (int i = 0; i < 5000; ++i) {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                 WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Reliability, SignalPartWayLeavesTheOldListingAndNoNewFile) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int sig : signals) {
    SCOPED_TRACE(std::string("signal ") + ::strsignal(sig));
    HeldBoard h;
    Board& b = h.b;
    const std::string old_bytes = "yesterday's listing\r\n";
    write_file(b.listing_path(), old_bytes);
    std::string during;
    RunOptions o;
    o.on_started = [&](int pid) {
      int fd = h.wait_for_reader();
      during = files_open_in(pid, b.out);
      ::kill(pid, sig);
      // Until kova has gone, so that it meets the signal while held.
      wait_for_end(pid);
      h.release(fd);
    };
    RunResult r = b.run(o);
    EXPECT_NE(during, "") << "no new file while held: the case shows nothing";
    EXPECT_EQ(r.signal, sig) << "status " << r.status << ": " << r.err;
    // The cron mail says what happened.
    EXPECT_EQ(r.err, std::string("kova: stopped by SIG") + sigabbrev_np(sig) +
                         "; " + b.listing_path() + " is as it was\n");
    EXPECT_EQ(b.listing(), old_bytes);
    EXPECT_EQ(leftovers(b.out), "");
  }
}

// kova.lst in a directory the run may not create files in (root's,
// writable by all): the copy's way.
void copy_only(Board& b, RunOptions& o, const std::string& old_bytes) {
  o = as_unprivileged(b);
  write_file(b.listing_path(), old_bytes);
  ::chmod(b.listing_path().c_str(), 0666);
  ::chmod(b.out.c_str(), 0555);
}

TEST(Reliability, ASignalNeverCutsTheFallbackCopy) {
  const std::string old_bytes = "yesterday's listing\r\n";
  {
    SCOPED_TRACE("SIGTERM before the copy");
    HeldBoard h;
    RunOptions o;
    copy_only(h.b, o, old_bytes);
    o.on_started = [&](int pid) {
      int fd = h.wait_for_reader();
      ::kill(pid, SIGTERM);
      wait_for_end(pid);
      h.release(fd);
    };
    RunResult r = h.b.run(o);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.err, "kova: stopped by SIGTERM; " + h.b.listing_path() +
                         " is as it was\n");
    EXPECT_EQ(h.b.listing(), old_bytes);
  }
  {
    SCOPED_TRACE("SIGTERM during a slow copy");
    Board b;
    std::string list;
    for (int i = 0; i < 6000; ++i)
      list += new_entry("F" + std::to_string(i), i);
    b.area("Big", list);
    long bytes = 6000L * 5999 / 2;
    const std::string whole = expected_header() +
                              section(1, "Big", list, 6000, bytes) +
                              expected_totals(6000, bytes);
    ASSERT_GT(whole.size(), 3u * 64 * 1024);
    RunOptions o;
    copy_only(b, o, old_bytes);
    with_file_fault(o, "KOVA_TEST_PWRITE_PAUSE_MS", "100");
    bool copying = false;
    o.on_started = [&](int pid) {
      // The first piece is in once the old bytes are gone.
      for (int i = 0; i < 5000 && !copying; ++i) {
        copying = read_file(b.listing_path()) != old_bytes;
        if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::kill(pid, SIGTERM);
    };
    RunResult r = b.run(o);
    EXPECT_TRUE(copying);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.err, "kova: stopped by SIGTERM; " + b.listing_path() +
                         " is complete\n");
    EXPECT_TRUE(b.listing() == whole) << b.listing().size() << " bytes";
  }
}

TEST(Reliability, TheCopyGoesIntoWhatIsNamedKovaLstAtTheEnd) {
  // The sysop's rotation moves kova.lst aside while the run works: the copy
  // goes into the file that has the name then, never into the moved one.
  const std::string old_bytes = "yesterday's listing\r\n";
  HeldBoard h;
  RunOptions o;
  copy_only(h.b, o, old_bytes);
  const std::string kept = h.b.out + "/kova.old";
  o.on_started = [&](int) {
    int fd = h.wait_for_reader();
    ASSERT_EQ(::rename(h.b.listing_path().c_str(), kept.c_str()), 0);
    write_file(h.b.listing_path(), "today's, not yet made\r\n");
    ::chmod(h.b.listing_path().c_str(), 0666);
    h.release(fd);
  };
  RunResult r = h.b.run(o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(kept), old_bytes);
  EXPECT_TRUE(h.b.listing() == h.full()) << h.b.listing();
}

// Whether `pid` has `path` itself open.
bool holds_open(int pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(fds, ec))
    if (std::filesystem::read_symlink(e.path(), ec) == path) return true;
  return false;
}

TEST(Reliability, ASignalEndsTheWaitForAStickyDirectorysListing) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "the case needs a file of another user: run as root";
  // The rename over root's file is refused at the commit, so the copy's
  // lock is waited for there: another's lock must not make kova deaf.
  const std::string old_bytes = "yesterday's listing\r\n";
  Board b;
  b.area("Only", new_entry("ONE.ZIP", 7));
  RunOptions o = as_unprivileged(b);
  write_file(b.listing_path(), old_bytes);
  ::chmod(b.listing_path().c_str(), 0666);
  ::chmod(b.out.c_str(), 01777);
  int held = ::open(b.listing_path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  bool waited = false;
  o.on_started = [&](int pid) {
    // The old file is opened for the copy once the rename is refused, and
    // held while the lock is waited for (not just looked at, as at the
    // start): open for 200 ms running.
    for (int i = 0, open_for = 0; i < 5000 && !waited; ++i) {
      open_for = holds_open(pid, b.listing_path()) ? open_for + 1 : 0;
      waited = open_for >= 200;
      if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGTERM);
    wait_for_end(pid);
    ::close(held);
  };
  RunResult r = b.run(o);
  EXPECT_TRUE(waited);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.err, "kova: stopped by SIGTERM; " + b.listing_path() +
                       " is as it was\n");
  EXPECT_EQ(b.listing(), old_bytes);
  EXPECT_EQ(leftovers(b.out), "");
}

TEST(Reliability, TwoRunsCopyingIntoOneListingNeverInterleave) {
  // Two windows over one board, so that the two listings differ: an
  // interleaved copy would be neither.
  Board b;
  std::string list, recent;
  long bytes = 0, recent_bytes = 0;
  for (int i = 0; i < 2000; ++i) {
    bool old = i % 2 == 1;
    std::string line =
        entry_line("F" + std::to_string(i) + ".ZIP", std::to_string(i),
                   list_date(old ? 5 : 0), "x\n");
    list += crlf(line);
    bytes += i;
    if (!old) {
      recent += crlf(line);
      recent_bytes += i;
    }
  }
  b.area("Busy", list);
  write_file(b.dir / "narrow.cfg", "C:\\BBS\r\nTest BBS\r\nx\r\n1\r\nx\r\n");
  const std::string wide = expected_header() +
                           section(1, "Busy", list, 2000, bytes) +
                           expected_totals(2000, bytes);
  const std::string narrow = expected_header() +
                             section(1, "Busy", recent, 1000, recent_bytes) +
                             expected_totals(1000, recent_bytes);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunOptions o;
    copy_only(b, o, "old\r\n");
    with_file_fault(o, "KOVA_TEST_PWRITE_PAUSE_MS", "10");
    RunResult first, second;
    std::thread other([&] {
      RunOptions n = o;
      n.cwd = b.out;
      n.env["KOVA_DRIVE_C"] = b.drive_c;
      second = run_kova({b.dir / "narrow.cfg"}, n);
    });
    first = b.run(o);
    other.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    const std::string now = b.listing();
    EXPECT_TRUE(now == wide || now == narrow)
        << "a listing of " << now.size() << " bytes; whole ones have "
        << wide.size() << " and " << narrow.size();
    ::chmod(b.out.c_str(), 0755);
  }
}

TEST(Reliability, ClosedStandardStreamsNeverReachTheListing) {
  const struct {
    const char* label;
    std::vector<int> closed;
  } cases[] = {
      {">&- 2>&-", {1, 2}},
      {"<&- 2>&-", {0, 2}},
  };
  Board b;
  b.area("First", new_entry("FIRST.ZIP", 100));
  b.record("Missing");  // a problem line for standard error
  b.area("Last", new_entry("LAST.ZIP", 20));
  RunResult normal = b.run();
  ASSERT_EQ(normal.status, 0);
  ASSERT_NE(normal.err, "");
  const std::string listed = b.listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(b.listing_path());
    RunOptions o;
    o.closed_fds = c.closed;
    RunResult r = b.run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(b.listing() == listed) << b.listing();
    EXPECT_EQ(leftovers(b.out), "");
  }
  // What must reach a closed standard output still fails.
  RunOptions o;
  o.closed_fds = {1};
  RunResult r = run_kova({"--version"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kova: write error: Bad file descriptor\n");
}

TEST(Reliability, WhatAKilledRunLeftIsClearedAndALiveRunsFileIsNot) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "with O_TMPFILE" : "without O_TMPFILE");
    HeldBoard h;
    Board& b = h.b;
    RunOptions o;
    if (!unnamed) with_file_fault(o, "KOVA_TEST_NO_TMPFILE", "1");
    RunOptions killing = o;
    killing.on_started = [&](int pid) {
      int fd = h.wait_for_reader();
      ::kill(pid, SIGKILL);
      wait_for_end(pid);
      h.release(fd);
    };
    RunResult killed = b.run(killing);
    EXPECT_EQ(killed.signal, SIGKILL);
    // Unnamed, it went with the process; named, the next run clears it.
    EXPECT_EQ(leftovers(b.out) == "", unnamed);
    // A second run while a third is held: the held run's file stays.
    Board other;
    other.area("Other", new_entry("OTHER.ZIP", 1));
    std::string while_held, after_other;
    RunOptions held = o;
    held.on_started = [&](int) {
      int fd = h.wait_for_reader();
      while_held = leftovers(b.out);
      RunOptions n = o;
      n.cwd = b.out;
      n.env["KOVA_DRIVE_C"] = other.drive_c;
      RunResult r = run_kova({other.dir / "kova.cfg"}, n);
      EXPECT_EQ(r.status, 0) << r.err;
      after_other = leftovers(b.out);
      h.release(fd);
    };
    RunResult r = b.run(held);
    EXPECT_EQ(r.status, 0) << r.err;
    if (!unnamed) {
      EXPECT_NE(while_held, "");
      EXPECT_EQ(after_other, while_held) << "the live run's file was swept";
    }
    EXPECT_EQ(b.listing(), h.full());
    EXPECT_EQ(leftovers(b.out), "");
  }
}

// A chain of directories below `top` whose whole path passes PATH_MAX: each
// is made and entered relative to the last.
struct DeepDirectory {
  std::string top;
  std::vector<std::string> steps;
  explicit DeepDirectory(const std::string& top_dir) : top(top_dir) {
    const std::string name(200, 'd');
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (top.size() + steps.size() * (name.size() + 1) <= PATH_MAX + 200) {
      if (::mkdirat(fd, name.c_str(), 0755) != 0) std::abort();
      int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
      steps.push_back(name);
    }
    ::close(fd);
  }
  // The deepest directory, opened step by step.
  int open_deepest() const {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& s : steps) {
      int next = ::openat(fd, s.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    return fd;
  }
  // What a path-based removal of the tree cannot reach.
  ~DeepDirectory() {
    for (size_t depth = steps.size(); depth > 0; --depth) {
      int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (size_t i = 0; i + 1 < depth && fd >= 0; ++i) {
        int next =
            ::openat(fd, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
      }
      if (fd < 0) return;
      int inner = ::openat(fd, steps[depth - 1].c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (inner >= 0) {
        for (const auto& e : std::filesystem::directory_iterator(
                 "/proc/self/fd/" + std::to_string(inner)))
          ::unlinkat(inner, e.path().filename().c_str(), 0);
        ::close(inner);
      }
      ::unlinkat(fd, steps[depth - 1].c_str(), AT_REMOVEDIR);
      ::close(fd);
    }
  }
};

std::string read_at(int dir_fd, const char* name) {
  std::string bytes;
  int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "(cannot open)";
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    bytes.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

TEST(Reliability, WorkingDirectoryDeeperThanPathMax) {
  Board b;
  const std::string list = new_entry("DEEP.ZIP", 77);
  b.area("Deep", list);
  DeepDirectory deep(b.out);
  RunOptions o;
  o.cwd_steps = deep.steps;
  RunResult r = b.run(o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  int fd = deep.open_deepest();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_at(fd, "kova.lst"), expected_header() +
                                         section(1, "Deep", list, 1, 77) +
                                         expected_totals(1, 77));
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd/" +
                                                           std::to_string(fd)))
    names += e.path().filename().string() + " ";
  EXPECT_EQ(names, "kova.lst ");
  ::close(fd);
}

TEST(Reliability, LimitsOfTheHostEndCleanly) {
#ifdef KOVA_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limits";
#endif
  enum class Limit { kMemoryEndless, kMemoryHuge, kSmallStack };
  const struct {
    const char* label;
    Limit limit;
  } cases[] = {
      // No longer a matter of memory: a stream is read to a stated count.
      {"ulimit -v, farea.dat is /dev/zero", Limit::kMemoryEndless},
      {"ulimit -v, farea.dat a sparse 64 GiB", Limit::kMemoryHuge},
      {"ulimit -s 128, a normal run", Limit::kSmallStack},
  };
  const std::string old_bytes = "yesterday's listing\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b;
    const std::string list = new_entry("ONE.ZIP", 7);
    b.area("Only", list);
    write_file(b.listing_path(), old_bytes);
    RunOptions o;
    switch (c.limit) {
      case Limit::kMemoryEndless:
        std::filesystem::remove(b.farea_path);
        ASSERT_EQ(::symlink("/dev/zero", b.farea_path.c_str()), 0);
        o.address_space_limit = 128L << 20;
        break;
      case Limit::kMemoryHuge:
        ASSERT_EQ(::truncate(b.farea_path.c_str(), 64L << 30), 0);
        o.address_space_limit = 128L << 20;
        break;
      case Limit::kSmallStack:
        o.stack_limit = 128L << 10;
        break;
    }
    RunResult r = b.run(o);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
    if (c.limit == Limit::kSmallStack) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(b.listing(), expected_header() +
                                 section(1, "Only", list, 1, 7) +
                                 expected_totals(1, 7));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.limit == Limit::kMemoryEndless
                           ? "kova: C:\\BBS\\mwork\\farea.dat is not a "
                             "file-area file (" +
                                 b.farea_path + ": more than 65535 records)\n"
                           : "kova: out of memory\n");
      EXPECT_EQ(b.listing(), old_bytes);
    }
    EXPECT_EQ(leftovers(b.out), "");
  }
}

TEST(Reliability, StandardErrorNobodyReadsNeverEndsTheRun) {
  Board b;
  const std::string first = new_entry("FIRST.ZIP", 100);
  const std::string last = new_entry("LAST.ZIP", 20);
  b.area("First", first);
  b.record("Missing");  // its list is never made: a report on standard error
  b.area("Last", last);
  RunOptions o;
  o.stderr_closed_pipe = true;
  RunResult r = b.run(o);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(b.listing(),
            expected_header() + section(1, "First", first, 1, 100) +
                section(3, "Last", last, 1, 20) + expected_totals(2, 120));
  EXPECT_EQ(leftovers(b.out), "");
}

}  // namespace
