/*
 * Builds the files a test feeds to kova, runs the binary in a forked child and composes the text
 * its listing should contain. run_kova sets up the child's descriptors, limits, user and
 * environment, waits for it and returns its exit state with the captured output. The expected-text
 * builders write plain LF and pass the result through crlf at the end; the entry and section
 * helpers are layered on entry_line and expected_section. Dates come from the clock at the time of
 * the call.
 */
#include "test_util.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "product.h"

// mkdtemp fills in the X's in place, so the template must be a writable array. With no directory a
// test cannot go on, hence the abort.
TempDir::TempDir() {
  char tmpl[] = "/tmp/kova-test-XXXXXX";
  char* p = ::mkdtemp(tmpl);
  if (p == nullptr) std::abort();
  path = p;
}

TempDir::~TempDir() {
  // The error_code overloads keep file system failures from throwing out of a destructor. The
  // iterator enters a directory only on increment, so the chmod has already made it readable by
  // then.
  std::error_code ec;
  // Tests may leave unreadable modes behind; put them back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied,
           ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);  // not /dev/*
  std::filesystem::remove_all(path, ec);
}

// Replaces any earlier content. The parent directory must exist; make_dirs creates it.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as "", just like an empty one; file_exists tells them apart.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// lstat does not follow links, so a dangling symlink counts as existing.
bool file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string& path) {
  std::filesystem::create_directories(path);
}

// The text fields lie back to back: name at 6 (41 bytes), directory at 47 (162), list path at 209
// (163), flag at 372. Each replace removes as many bytes as it inserts, so the record stays 1280
// bytes long. Longer text is cut, and a name of 41 bytes or more leaves no NUL before the
// directory.
std::string area_record(const std::string& name, const std::string& directory,
                        const std::string& file_list_path, uint16_t skip_flag) {
  std::string r(1280, '\0');
  r.replace(6, std::min<size_t>(name.size(), 41), name, 0, 41);
  r.replace(47, std::min<size_t>(directory.size(), 162), directory, 0, 162);
  r.replace(209, std::min<size_t>(file_list_path.size(), 163), file_list_path,
            0, 163);
  // Low byte first: 0x0102 is stored as 02 01.
  r[372] = static_cast<char>(skip_flag & 0xFF);
  r[373] = static_cast<char>(skip_flag >> 8);
  return r;
}

namespace {

// The local date `days_ago` days back as month, day and two-digit year.
std::string local_date_text(int days_ago, const char* format) {
  time_t t = ::time(nullptr) - static_cast<time_t>(days_ago) * 86400;
  struct tm tm;
  ::localtime_r(&t, &tm);
  char buf[32];
  // tm_mon counts from 0 and tm_year from 1900, so 2005 is 105 and prints as 05.
  std::snprintf(buf, sizeof buf, format, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year % 100);
  return buf;
}

}  // namespace

std::string list_date(int days_ago) {
  return local_date_text(days_ago, "%02d-%02d-%02d");
}

// The widths are minimums: a name over 13 characters pushes the later columns right. The whole
// line is cut at 255 characters.
std::string entry_line(const std::string& name, const std::string& size,
                       const std::string& date, const std::string& text) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%-13s%11s%-8s %s", name.c_str(), size.c_str(),
                date.c_str(), text.c_str());
  return buf;
}

// Month and day are not padded, unlike in list_date: 7 March 2005 is 3/7/05 here and 03-07-05
// there.
std::string today_as_written() { return local_date_text(0, "%d/%d/%02d"); }

namespace {

// Reads to end of file, retrying when a signal interrupts. Any other error ends the loop and
// returns what came so far. The caller still owns the descriptor.
std::string read_all(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

AnyUserCopy::AnyUserCopy(const std::string& source, const std::string& name)
    : owner(::getpid()) {
  char tmpl[] = "/tmp/kova-any-user-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) std::abort();
  // mkdtemp makes the directory with mode 0700, so it has to be opened up before another user can
  // reach the copy.
  dir = tmpl;
  ::chmod(dir.c_str(), 0755);
  path = dir + "/" + name;
  std::filesystem::copy_file(source, path);
  ::chmod(path.c_str(), 0755);
}

AnyUserCopy::~AnyUserCopy() {
  std::error_code ec;
  // A forked child inherits this object with the parent's pid in owner, so the comparison fails
  // there and the parent's copy stays.
  if (::getpid() == owner) std::filesystem::remove_all(dir, ec);
}

const std::string& binary_for_any_user() {
  // Copied on the first call only and shared by later runs until the test process exits.
  static AnyUserCopy copy(KOVA_BINARY, "kova");
  return copy.path;
}

RunResult run_kova(const std::vector<std::string>& args,
                   const RunOptions& options) {
  // Resolved before the fork, so that the copy belongs to the test process and serves later runs
  // too. A uid takes precedence over options.binary.
  const std::string binary = options.uid >= 0 ? binary_for_any_user()
                             : !options.binary.empty()
                                 ? options.binary
                                 : std::string(KOVA_BINARY);
  std::string out_path, err_path;
  {
    // Files rather than pipes: the output is read only after the child ends, and a full pipe would
    // block the child for good.
    char o[] = "/tmp/kova-out-XXXXXX";
    char e[] = "/tmp/kova-err-XXXXXX";
    int fo = ::mkstemp(o), fe = ::mkstemp(e);
    ::close(fo);
    ::close(fe);
    out_path = o;
    err_path = e;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // Without O_CREAT the target must already exist, as the mkstemp files do; a stdout_path has to
    // as well.
    int fo = ::open(options.stdout_path.empty() ? out_path.c_str()
                                                : options.stdout_path.c_str(),
                    O_WRONLY | O_TRUNC);
    int fe = ::open(err_path.c_str(), O_WRONLY | O_TRUNC);
    // No one else holds the read end of this pipe, so once it is closed a write raises SIGPIPE, or
    // fails with EPIPE if that is ignored.
    if (options.stderr_closed_pipe) {
      int ends[2];
      if (::pipe(ends) != 0) _exit(125);
      ::close(ends[0]);
      ::close(fe);
      fe = ends[1];
    }
    if (options.stdout_closed_pipe) {
      int ends[2];
      if (::pipe(ends) != 0) _exit(125);
      ::close(ends[0]);
      ::close(fo);
      fo = ends[1];
    }
    int fi = ::open("/dev/null", O_RDONLY);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    ::close(fi);
    ::close(fo);
    ::close(fe);
    // After the dup2 calls, or they would open the descriptors again.
    for (int fd : options.closed_fds) ::close(fd);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(127);
    for (const auto& step : options.cwd_steps)
      if (::chdir(step.c_str()) != 0) _exit(127);
    // The test's own threads may block or ignore signals; kova starts clean.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // execve resets caught signals by itself but passes ignored ones on, so they are put back by
    // hand.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
    if (options.file_size_limit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // so the write fails with EFBIG instead
      // Soft and hard limit are both set, so an unprivileged kova cannot raise it again.
      struct rlimit rl = {static_cast<rlim_t>(options.file_size_limit),
                          static_cast<rlim_t>(options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (options.fd_limit >= 0) {
      struct rlimit rl = {static_cast<rlim_t>(options.fd_limit),
                          static_cast<rlim_t>(options.fd_limit)};
      ::setrlimit(RLIMIT_NOFILE, &rl);
    }
    if (options.stack_limit >= 0) {
      struct rlimit rl = {static_cast<rlim_t>(options.stack_limit),
                          static_cast<rlim_t>(options.stack_limit)};
      ::setrlimit(RLIMIT_STACK, &rl);
    }
    if (options.uid >= 0) {
      // Groups and gid go first, since setuid gives up the right to change them. All this follows
      // the opens above because mkstemp files are readable and writable by their owner only.
      if (::setgroups(0, nullptr) != 0 ||
          ::setgid(static_cast<gid_t>(options.uid)) != 0 ||
          ::setuid(static_cast<uid_t>(options.uid)) != 0)
        _exit(126);
    }
    std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin",
                                            "LANG=C.UTF-8"};
#ifdef KOVA_LSAN_SUPPRESSIONS
    // What the C library keeps for the process's life is not kova's leak.
    if (!options.env.count("LSAN_OPTIONS"))
      env_strings.push_back(
          std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") +
          KOVA_LSAN_SUPPRESSIONS);
#endif
    for (const auto& [k, v] : options.env) env_strings.push_back(k + "=" + v);
    // These pointers reach into env_strings, which must be complete by now: another push_back
    // could move the strings. The same holds for argv below.
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings = {binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Last: the test process's own mappings may already pass it.
    if (options.address_space_limit >= 0) {
      struct rlimit rl = {static_cast<rlim_t>(options.address_space_limit),
                          static_cast<rlim_t>(options.address_space_limit)};
      ::setrlimit(RLIMIT_AS, &rl);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    // Reached only if execve fails. _exit skips the exit handlers and stdio buffers inherited from
    // the test process. Setup failures use 125 for a pipe, 126 for the user change and 127 for a
    // directory or the exec.
    _exit(127);
  }
  // The child may not have reached execve yet when this is called.
  if (options.on_started) options.on_started(pid);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  RunResult r;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  int fo = ::open(out_path.c_str(), O_RDONLY);
  int fe = ::open(err_path.c_str(), O_RDONLY);
  r.out = read_all(fo);
  r.err = read_all(fe);
  ::close(fo);
  ::close(fe);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return r;
}

std::string expected_header() {
  return crlf("\n\n" + std::string(25, ' ') + "K.O.V.A " + kMakersNotice +
              "\n" + std::string(26, ' ') + "Velmor New Files listing\n" +
              std::string(30, ' ') + "Version - v1.4\n\n");
}

// No line end follows "octets ...".
std::string expected_totals(long files, long bytes) {
  return crlf(std::string(26, ' ') + "Total files scanned : " +
              std::to_string(files) + "\n" + std::string(26, ' ') +
              "For a size of       : " + std::to_string(bytes) + " octets ...");
}

// copied_lines and the other parts use bare LF, as crlf runs once over the finished section.
std::string expected_section(int area_number, const std::string& area_name,
                             const std::string& copied_lines, long files,
                             long bytes, const std::string& date) {
  std::string shades;
  for (int i = 0; i < 16; ++i) shades += "\xB0\xB1\xB2";
  // Centres the name in 79 columns: 9 characters get (79 - 9) / 2 = 35 spaces. The test for 79 or
  // more keeps the unsigned subtraction from wrapping.
  size_t k = area_name.size() >= 79 ? 0 : (79 - area_name.size()) / 2;
  std::string s = std::string(79, '\xC4') + "\n" + std::string(37, ' ') +
                  "AREA : " + std::to_string(area_number) + " \n\n \n" +
                  std::string(k, ' ') + area_name + "\n\n\n" +
                  "   File           Size    Date               Description\n" +
                  std::string(79, '=') + "\n\n";
  s += copied_lines;
  s += "\n\nTotal files in this area : " + std::to_string(files) + "\n";
  s += "Total octets processed   : " + std::to_string(bytes) + "\n";
  s += std::string(79, '=') + "\n \n\n";
  s += std::string(15, ' ') + shades + "\n\n";
  s += std::string(15, ' ') + "Listing created with  K.O.V.A " + kMakersNotice +
       "\n\n";
  s += std::string(26, ' ') + "Current Date : " + date + " \n\n";
  s += std::string(15, ' ') + shades + "\n\n\n";
  return crlf(s);
}

// The line end travels inside the text argument, which entry_line puts last.
std::string new_entry(const std::string& name, long size) {
  return crlf(entry_line(name, std::to_string(size), list_date(0), "new\n"));
}

std::string old_entry(const std::string& name) {
  return crlf(entry_line(name, "5", list_date(30), "old\n"));
}

// Drops every CR so that the list can go through crlf again with the rest. The trailer date is
// left to its default, today.
std::string section(int n, const std::string& name, const std::string& list,
                    long files, long bytes) {
  std::string lf;
  for (char c : list)
    if (c != '\r') lf += c;
  return expected_section(n, name, lf, files, bytes);
}

// Each name is followed by a space, in no fixed order, and subdirectories are named but not
// entered. "" means nothing was left.
std::string leftovers(const std::string& dir) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "kova.lst")
      names += e.path().filename().string() + " ";
  return names;
}
