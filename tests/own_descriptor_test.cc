/*
 * Checks the two lookups that turn a path into the descriptor number it names in this process, or
 * -1. The first is given spellings and a made-up pid; the second works through real links in a
 * temporary directory.
 */
#include "platform/own_descriptor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "test_util.h"

namespace {

TEST(OwnDescriptor, TheNamesOfTheProcesssOwnDescriptors) {
  // A fixed pid lets the table tell /proc/4242 (own) from /proc/4243 (another's) with neither
  // process running.
  const long pid = 4242;
  const struct {
    const char* path;
    int fd;
  } cases[] = {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/1", 1},
      {"/dev/fd/17", 17},
      {"/proc/self/fd/2", 2},
      {"/proc/thread-self/fd/3", 3},
      {"/proc/4242/fd/1", 1},
      {"/proc/4242/task/4243/fd/9", 9},
      {"/proc/4243/fd/1", -1},  // another process's
      {"/proc/4242/fdinfo/1", -1},
      {"/proc/self/fd", -1},
      {"/proc/self/fd/", -1},
      {"/proc/self/fd/1x", -1},
      {"/proc/self/fd/99999999999999999999", -1},
      {"/dev/fd/-1", -1},
      {"/dev/stdout2", -1},
      {"/dev/null", -1},
      {"/srv/dev/stdout", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(descriptor_named(c.path, pid), c.fd) << c.path;
}

TEST(OwnDescriptor, EveryStepOfAPathIsLookedAt) {
  TempDir d;
  make_dirs(d / "sub");
  write_file(d / "plain", "x");
  ASSERT_EQ(::symlink("/dev/stdout", (d / "out").c_str()), 0);
  ASSERT_EQ(::symlink("/dev", (d / "dev").c_str()), 0);
  // Relative to the link's own directory: sub/up leads to out, then /dev/stdout, hence 1.
  ASSERT_EQ(::symlink("../out", (d / "sub/up").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/1", (d / "fd1").c_str()), 0);
  ASSERT_EQ(::symlink("plain", (d / "to_plain").c_str()), 0);
  // Names itself, so following it never arrives; -1 is expected, not an endless walk.
  ASSERT_EQ(::symlink("loop", (d / "loop").c_str()), 0);
  const long pid = ::getpid();
  // The test never opens 7; the number comes from the name.
  const std::string own = "/proc/" + std::to_string(pid) + "/fd/7";
  const struct {
    std::string path;
    int fd;
  } cases[] = {
      {"/dev/stdout", 1},
      {"/dev/fd/1", 1},
      {"/dev/./fd/../fd/5", 5},
      {own, 7},
      {d / "out", 1},
      {d / "dev/stderr", 2},
      {d / "sub/up", 1},
      {d / "sub/../out", 1},
      {d / "fd1", 1},
      {"out", 1},  // relative, from d
      {"sub/up", 1},
      {d / "plain", -1},
      {d / "to_plain", -1},
      {d / "missing", -1},
      {d / "loop", -1},
      {"/dev/null", -1},
  };
  // d.path is the base for the relative cases; the test's own working directory stays unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(descriptor_behind(c.path, d.path, pid), c.fd) << c.path;
}

}  // namespace
