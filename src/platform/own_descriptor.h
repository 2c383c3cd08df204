// Paths that name one of the process's own descriptors: /dev/stdout and its
// kind lead through /proc to whatever the descriptor reaches, and a file
// put in place of that name would not be where the descriptor writes.
#pragma once

#include <string>
#include <string_view>

// The descriptor that the absolute, link-free `path` names for the process
// `pid`: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N, /proc/<pid>/fd/N and /proc/<pid>/task/<tid>/fd/N.
// -1 for any other path.
int descriptor_named(std::string_view path, long pid);

// Follows `path` (relative to `cwd`, an absolute path) one component and
// one link at a time, as the kernel would, and gives the descriptor of the
// process's own that some step of it names; -1 when none does, or the walk
// cannot be taken (a missing component, a loop of links).
int descriptor_behind(const std::string& path, const std::string& cwd,
                      long pid);
