// Helpers for tests: temporary directories, files, BBS fixtures, and running
// the real binary.
#pragma once

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crlf.h"

// The sanitizers' shadow memory needs more address space than a test's
// limits leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KOVA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define KOVA_TEST_SANITIZED 1
#endif
#endif
#if defined(KOVA_SANITIZED) && !defined(KOVA_TEST_SANITIZED)
#define KOVA_TEST_SANITIZED 1
#endif

struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const {
    return path + "/" + name;
  }
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
void make_dirs(const std::string& path);

// One 1280-byte file-area record.
std::string area_record(const std::string& name, const std::string& directory,
                        const std::string& file_list_path,
                        uint16_t skip_flag = 0);
// MM-DD-YY of the local date `days_ago` days before today.
std::string list_date(int days_ago);
// An entry line in the usual columns: name 0-12, size 13-23, date 24-31.
std::string entry_line(const std::string& name, const std::string& size,
                       const std::string& date, const std::string& text);
// Today as the listing's trailer writes it: M/D/YY.
std::string today_as_written();

struct RunResult {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// A file copied where any user can read and run it: the build tree may lie
// below a home directory another user cannot enter. Removed at exit by the
// process that made it, not by forked children.
struct AnyUserCopy {
  std::string dir;
  std::string path;
  int owner;  // the pid that made it
  AnyUserCopy(const std::string& source, const std::string& name);
  ~AnyUserCopy();
  AnyUserCopy(const AnyUserCopy&) = delete;
  AnyUserCopy& operator=(const AnyUserCopy&) = delete;
};

struct RunOptions {
  std::string cwd;
  std::map<std::string, std::string> env;  // added to a clean environment
  long file_size_limit = -1;               // RLIMIT_FSIZE in bytes
  int uid = -1;                            // run as this user (root only)
  int fd_limit = -1;                       // RLIMIT_NOFILE
  std::string stdout_path;  // standard output there instead; `out` stays ""
  long address_space_limit = -1;  // RLIMIT_AS in bytes
  long stack_limit = -1;          // RLIMIT_STACK in bytes
  // Standard error a pipe whose reader has gone; `err` stays "".
  bool stderr_closed_pipe = false;
  // The same for standard output; `out` stays "".
  bool stdout_closed_pipe = false;
  // Entered one by one after `cwd`: reaches directories deeper than any
  // single path may name.
  std::vector<std::string> cwd_steps;
  // Standard descriptors kova starts with closed (0, 1 or 2).
  std::vector<int> closed_fds;
  // Called in the test with kova's pid once it is started, before the wait.
  std::function<void(int pid)> on_started;
  // Another build of kova to run instead of this one's.
  std::string binary;
};

inline RunOptions in_dir(const std::string& cwd) {
  RunOptions o;
  o.cwd = cwd;
  return o;
}

RunResult run_kova(const std::vector<std::string>& args,
                   const RunOptions& options);

// The header the listing starts with, CR LF line ends.
std::string expected_header();
std::string expected_totals(long files, long bytes);
// A whole area section as the writing pass produces it; `date` is the
// trailer's M/D/YY.
std::string expected_section(int area_number, const std::string& area_name,
                             const std::string& copied_lines, long files,
                             long bytes,
                             const std::string& date = today_as_written());

// Entry lines, CR LF ended, dated today (new) and 30 days back (old).
std::string new_entry(const std::string& name, long size);
std::string old_entry(const std::string& name);
// What the listing holds for a section copied from a CR LF list.
std::string section(int n, const std::string& name, const std::string& list,
                    long files, long bytes);
// Names in `dir` other than kova.lst: a run leaves none behind.
std::string leftovers(const std::string& dir);

// Kills a run that outlives `seconds`: a test that would hang fails instead.
struct Watchdog {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread t;
  void watch(int pid, int seconds) {
    t = std::thread([this, pid, seconds] {
      std::unique_lock<std::mutex> lock(m);
      if (!cv.wait_for(lock, std::chrono::seconds(seconds),
                       [this] { return done; }))
        ::kill(pid, SIGKILL);
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    if (t.joinable()) t.join();
  }
};
