// The run's signal handling, each case in a child process of its own: the
// handlers, once installed, stay for the life of the process.
#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "test_util.h"

namespace {

// The wait status of a child that runs `body` and then exits with 0.
int in_child(const std::function<void()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit no_core = {0, 0};  // SIGQUIT and SIGXCPU would leave one
    ::setrlimit(RLIMIT_CORE, &no_core);
    // A body reports a step that went wrong by calling _exit with a number of its own; returning
    // means success. The _exit after it skips the exit handlers and stdio buffers copied by the
    // fork, so gtest's output is not written twice.
    body();
    ::_exit(0);
  }
  int wstatus = 0;
  // The wait is tried again when a signal to the parent interrupts it; otherwise wstatus would
  // stay 0, which reads as a normal exit with 0.
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return wstatus;
}

TEST(Signals, AnEndingSignalRemovesTheRegisteredFileAndEndsByThatSignal) {
  const int cases[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                       SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN + 2};
  for (int sig : cases) {
    TempDir dir;
    write_file(dir / "kova.tmp", "partial");
    write_file(dir / "kova.lst", "previous");
    int dir_fd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd, 0);
    int wstatus = in_child([&] {
      signals_install();
      // The child inherits dir_fd, and the name is taken relative to it. Exit 3 means registering
      // failed, 4 that the raised signal did not end the process.
      if (signals_remove_on_death(dir_fd, "kova.tmp") < 0) ::_exit(3);
      ::raise(sig);
      ::_exit(4);
    });
    ::close(dir_fd);
    // The child must die by the signal itself: an exit status such as 128 + sig from a handler
    // would fail WIFSIGNALED.
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig)
        << "signal " << sig << ", wait status " << wstatus;
    EXPECT_FALSE(file_exists(dir / "kova.tmp")) << "signal " << sig;
    EXPECT_EQ("previous", read_file(dir / "kova.lst")) << "signal " << sig;
  }
}

TEST(Signals, AKeptFileStaysAndEveryOtherRegisteredFileGoes) {
  TempDir dir;
  write_file(dir / "first.tmp", "x");
  write_file(dir / "second.tmp", "x");
  write_file(dir / "third.tmp", "x");
  int wstatus = in_child([&] {
    signals_install();
    int first = signals_remove_on_death(AT_FDCWD, (dir / "first.tmp").c_str());
    signals_remove_on_death(AT_FDCWD, (dir / "second.tmp").c_str());
    // Registering third.tmp only after first.tmp is given up shows that doing so disturbs neither
    // the entry already there nor a later one.
    signals_keep(first);
    signals_remove_on_death(AT_FDCWD, (dir / "third.tmp").c_str());
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM);
  EXPECT_TRUE(file_exists(dir / "first.tmp"));
  EXPECT_FALSE(file_exists(dir / "second.tmp"));
  EXPECT_FALSE(file_exists(dir / "third.tmp"));
}

TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
  int wstatus = in_child([] {
    ::signal(SIGHUP, SIG_IGN);
    // Installing comes after SIG_IGN so that it finds the signal ignored, as nohup would leave it.
    // The raise then returns and the child reaches exit 0.
    signals_install();
    ::raise(SIGHUP);
  });
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
}

TEST(Signals, ABrokenPipeOrAFileSizeLimitIsAFailedWriteNotAnEnd) {
  int wstatus = in_child([] {
    signals_install();
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(3);
    ::close(fds[0]);
    // With the read end closed this write raises SIGPIPE, whose default action kills the process;
    // here it has to come back as -1 with EPIPE.
    if (::write(fds[1], "x", 1) != -1 || errno != EPIPE) ::_exit(4);
    ::raise(SIGXFSZ);
  });
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
}

int g_attended = 0;

TEST(Signals, AResizeCutsABlockedReadShortForTheScreenAndTheReadGoesOn) {
  int wstatus = in_child([] {
    signals_install();
    ScreenSignalHooks hooks;
    hooks.attend = [] {
      if (signals_take_screen_stale()) ++g_attended;
    };
    signals_watch_screen(hooks);
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(3);
    FileHandle in(fds[0]);
    // The signal is aimed at this thread, because one sent to the process could be taken by the
    // other thread and leave the read undisturbed.
    pthread_t reader = ::pthread_self();
    std::thread other([&] {
      using std::chrono::milliseconds;
      // Once the reader sleeps, it sleeps in the read.
      std::string stat =
          "/proc/self/task/" + std::to_string(::getpid()) + "/stat";
      // The state letter follows the command name in parentheses, and the main thread's id equals
      // the process id.
      while (read_file(stat).find(") S ") == std::string::npos)
        std::this_thread::sleep_for(milliseconds(5));
      ::pthread_kill(reader, SIGWINCH);
      // The pause leaves the pipe empty while the signal is handled, so the read has to be
      // interrupted and begun again rather than find data waiting.
      std::this_thread::sleep_for(milliseconds(100));
      if (::write(fds[1], "list", 4) != 4) ::_exit(4);
    });
    char buf[8];
    long got = read_some(in, buf, sizeof buf);
    other.join();
    if (got != 4 || std::string(buf, 4) != "list") ::_exit(5);
    if (g_attended != 1) ::_exit(6);
  });
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0)
      << "wait status " << wstatus
      << " (exit 5: the read failed, 6: the screen was not attended)";
}

}  // namespace
