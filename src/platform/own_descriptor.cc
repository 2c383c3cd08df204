/*
 * Finds which descriptor of the process `pid` a path leads to, or -1 where it leads to none.
 * descriptor_named() goes by the spelling alone; descriptor_behind() walks the path one component
 * at a time, following symbolic links itself, and asks descriptor_named() at each step before it
 * reads the link, because reading /proc/self/fd/3 would give what is open there and lose the 3.
 */
#include "platform/own_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// As the kernel allows: more links than this on one walk is a loop.
constexpr int kMaxLinks = 40;

bool take(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// A run of decimal digits, the whole of `s` up to `end` (or the end).
bool take_number(std::string_view& s, long& value, char end = '\0') {
  size_t n = 0;
  value = 0;
  // Stops once value reaches INT_MAX, so that it cannot grow without bound: of 99999999999 the
  // last digit stays unread, and the test of the end below refuses it.
  while (n < s.size() && s[n] >= '0' && s[n] <= '9' && value < INT_MAX) {
    value = value * 10 + (s[n] - '0');
    ++n;
  }
  if (n == 0) return false;
  if (end == '\0' ? n != s.size() : (n == s.size() || s[n] != end))
    return false;
  s.remove_prefix(end == '\0' ? n : n + 1);
  return true;
}

int fd_number(std::string_view rest) {
  long fd;
  return take_number(rest, fd) && fd <= INT_MAX ? static_cast<int>(fd) : -1;
}

}  // namespace

int descriptor_named(std::string_view path, long pid) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  std::string_view rest = path;
  if (take(rest, "/dev/fd/") || take(rest, "/proc/self/fd/") ||
      take(rest, "/proc/thread-self/fd/"))
    return fd_number(rest);
  long id;
  if (!take(rest, "/proc/") || !take_number(rest, id, '/') || id != pid)
    return -1;
  if (take(rest, "task/") && !take_number(rest, id, '/')) return -1;
  return take(rest, "fd/") ? fd_number(rest) : -1;
}

int descriptor_behind(const std::string& path, const std::string& cwd,
                      long pid) {
  // The components still to walk, the next one last.
  std::vector<std::string> todo;
  auto push_components = [&todo](std::string_view p) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= p.size()) {
      size_t slash = p.find('/', at);
      if (slash == std::string_view::npos) slash = p.size();
      if (slash > at) parts.emplace_back(p.substr(at, slash - at));
      at = slash + 1;
    }
    // Reversed, so that the first component is the next one popped, ahead of what was left from
    // before a link.
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
  };
  push_components(path);
  // Where the walk stands, resolved: "" is the root.
  std::string at = path.starts_with('/') ? "" : cwd;
  if (at == "/") at.clear();
  int links = 0;
  std::vector<char> target(PATH_MAX);
  while (!todo.empty()) {
    std::string part = std::move(todo.back());
    todo.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // Links before this point are already resolved, so cutting the text gives the real parent:
      // "/a/b" becomes "/a", "/a" becomes the root, and the root stays.
      at.erase(at.empty() ? 0 : at.rfind('/'));
      continue;
    }
    std::string next = at + "/" + part;
    int fd = descriptor_named(next, pid);
    if (fd >= 0) return fd;
    ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
    if (n < 0) {
      if (errno != EINVAL) return -1;  // missing, or out of reach
      at = std::move(next);
      continue;
    }
    if (++links > kMaxLinks || static_cast<size_t>(n) == target.size())
      return -1;
    std::string_view to(target.data(), static_cast<size_t>(n));
    // A relative target goes on from the directory that holds the link, as `at` has not moved.
    if (to.starts_with('/')) at.clear();
    push_components(to);
  }
  return -1;
}
