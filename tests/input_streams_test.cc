// Inputs that are streams rather than files: a FIFO file list, read once
// for both passes, and devices named as the configuration or the file-area
// file, which are refused before they can fill the memory or hang the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "file_faults.h"
#include "plain_board.h"
#include "test_util.h"

namespace {

TEST(InputStreams, AFifoFileListGivesTheListingOfTheSameBytesInAFile) {
  // More than a read block, new entries at both ends and old ones between:
  // a scan that stops at the first new entry leaves the rest in the pipe.
  std::string list;
  for (int i = 0; i < 4000; ++i) {
    std::string name = "F" + std::to_string(i) + ".ZIP";
    list += i % 1000 == 0 ? new_entry(name, i + 1) : old_entry(name);
  }
  PlainBoard b;
  b.area("Piped", list);
  b.area("After", new_entry("AFTER.ZIP", 7));
  ASSERT_EQ(b.run().status, 0);
  const std::string from_file = b.listing();
  ASSERT_NE(from_file.find("F3000.ZIP"), std::string::npos);

  ::unlink(b.list_path(1).c_str());
  ASSERT_EQ(::mkfifo(b.list_path(1).c_str(), 0600), 0);
  // The list's writer, as a job that feeds the pipe once; a second reader
  // would get nothing from it, only the end.
  std::atomic<bool> run_over{false};
  std::thread writer([&] {
    int fd = ::open(b.list_path(1).c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t at = 0; at < list.size();) {
      ssize_t put = ::write(fd, list.data() + at, list.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    ::close(fd);
    while (!run_over) {
      int again = ::open(b.list_path(1).c_str(), O_WRONLY | O_NONBLOCK);
      if (again >= 0) ::close(again);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  Watchdog dog;
  RunOptions o;
  o.on_started = [&](int pid) { dog.watch(pid, 20); };
  RunResult r = b.run(o);
  run_over = true;
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(b.listing(), from_file);
}

TEST(InputStreams, ADeviceAsConfigurationOrFileAreaFileIsRefusedAtOnce) {
  const struct {
    const char* label;
    bool as_config;
    const char* error;
  } cases[] = {
      {"/dev/zero as the configuration", true,
       "kova: /dev/zero is not a configuration file (more than 64 KiB)\n"},
      {"/dev/zero as the file-area file", false, "is not a file-area file ("},
  };
  for (const auto& c : cases) {
    PlainBoard b;
    write_file(b.listing_path(), "old");
    std::string config = b.dir / "kova.cfg";
    if (c.as_config) {
      config = "/dev/zero";
    } else {
      ::unlink(b.farea_path.c_str());
      ASSERT_EQ(::symlink("/dev/zero", b.farea_path.c_str()), 0);
    }
    RunOptions o;
    o.cwd = b.out;
    o.env["KOVA_DRIVE_C"] = b.drive_c;
#ifndef KOVA_TEST_SANITIZED
    // The memory a growing table would soon pass.
    o.address_space_limit = 1L << 30;
#endif
    Watchdog dog;
    o.on_started = [&](int pid) { dog.watch(pid, 10); };
    const auto start = std::chrono::steady_clock::now();
    RunResult r = run_kova({config}, o);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.label << r.err;
    EXPECT_EQ(r.err.find("out of memory"), std::string::npos) << c.label;
    EXPECT_LT(took, std::chrono::seconds(2)) << c.label;
    EXPECT_EQ(b.listing(), "old") << c.label;
    EXPECT_EQ(leftovers(b.out), "") << c.label;
  }
}

TEST(InputStreams, AConfigurationFromAPipeIsReadAsAFileIs) {
  PlainBoard b;
  b.area("One", new_entry("ONE.ZIP", 3));
  ASSERT_EQ(b.run().status, 0);
  const std::string from_file = b.listing();
  const std::string fifo = b.dir / "cfg.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string config = read_file(b.dir / "kova.cfg");
  std::thread writer([&] { write_file(fifo, config); });
  RunOptions o;
  o.cwd = b.out;
  o.env["KOVA_DRIVE_C"] = b.drive_c;
  Watchdog dog;
  o.on_started = [&](int pid) { dog.watch(pid, 10); };
  RunResult r = run_kova({fifo}, o);
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(b.listing(), from_file);
}

}  // namespace

namespace {

TEST(InputStreams, AFifoListWithNowhereToKeepItsCopyIsAListThatCannotBeOpened) {
  PlainBoard b;
  b.record("Piped");
  ASSERT_EQ(::mkfifo(b.list_path(1).c_str(), 0600), 0);
  b.area("After", new_entry("AFTER.ZIP", 7));
  std::thread writer([&] {
    // kova may close its end before a byte is written: no SIGPIPE here.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    int fd = ::open(b.list_path(1).c_str(), O_WRONLY | O_CLOEXEC);
    const std::string bytes = new_entry("P.ZIP", 1);
    if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) < 0) {
      // kova has gone from it already: as good
    }
    if (fd >= 0) ::close(fd);
  });
  RunOptions o;
  with_file_fault(o, "KOVA_TEST_FULL_DIRS", "/var/kova-full:/tmp");
  o.env["TMPDIR"] = "/var/kova-full";
  Watchdog dog;
  o.on_started = [&](int pid) { dog.watch(pid, 10); };
  RunResult r = b.run(o);
  writer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, "
            "C:\\BBS\\AREA1\\FILES.BBS at " +
                b.list_path(1) +
                ": cannot copy it into /var/kova-full: No space left "
                "on device)\n");
  EXPECT_EQ(b.listing(),
            expected_header() +
                section(2, "After", new_entry("AFTER.ZIP", 7), 1, 7) +
                expected_totals(1, 7));
}

}  // namespace

namespace {

TEST(InputStreams, AListThatNeverEndsStopsBeingReadWhenItsCopyIsFull) {
  // /dev/zero as a list, named by mistake: once its copy has no more room,
  // the rest of it is never wanted.
  PlainBoard b;
  b.record("Endless");
  ASSERT_EQ(::symlink("/dev/zero", b.list_path(1).c_str()), 0);
  b.area("After", new_entry("AFTER.ZIP", 7));
  const std::string tmp = b.dir / "tmp";
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  RunOptions o;
  with_file_fault(o, "KOVA_TEST_WRITE_ROOM", "1048576");
  o.env["TMPDIR"] = tmp;
  Watchdog dog;
  o.on_started = [&](int pid) { dog.watch(pid, 10); };
  RunResult r = b.run(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "kova: Can't open Files.lst in C:\\BBS\\AREA1 (area 1, "
            "C:\\BBS\\AREA1\\FILES.BBS at " +
                b.list_path(1) + ": cannot copy it into " + tmp +
                ": No space left on device)\n");
  EXPECT_EQ(b.listing(),
            expected_header() +
                section(2, "After", new_entry("AFTER.ZIP", 7), 1, 7) +
                expected_totals(1, 7));
}

}  // namespace
