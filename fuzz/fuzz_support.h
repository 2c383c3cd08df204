// What the fuzz targets share: a failed check ends the run loudly, and
// input bytes become an open file.
#pragma once

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::abort();
}

// The bytes in a memory file, positioned at its start.
inline FileHandle file_holding(const uint8_t* data, size_t size) {
  FileHandle f(memfd_create("kova-fuzz", MFD_CLOEXEC));
  require(f.is_open(), "memfd_create failed");
  require(write_all(f, data, size) == 0, "write failed");
  require(lseek(f.fd, 0, SEEK_SET) == 0, "lseek failed");
  return f;
}
