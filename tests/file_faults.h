// The file fault shim (tests/file_fault_shim.c) where any user can load it:
// the build tree may lie below a home directory another user cannot enter.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_util.h"

inline const std::string& file_fault_shim() {
  struct Copy {
    std::string dir, path;
    pid_t owner = ::getpid();
    Copy() {
      char tmpl[] = "/tmp/kova-shim-XXXXXX";
      if (::mkdtemp(tmpl) == nullptr) std::abort();
      dir = tmpl;
      ::chmod(dir.c_str(), 0755);
      path = dir + "/file_fault_shim.so";
      std::filesystem::copy_file(FILE_FAULT_SHIM_LIBRARY, path);
      ::chmod(path.c_str(), 0755);
    }
    ~Copy() {
      std::error_code ec;
      if (::getpid() == owner) std::filesystem::remove_all(dir, ec);
    }
  };
  static Copy copy;
  return copy.path;
}

// The shim preloaded with one fault, e.g. {"KOVA_TEST_NO_TMPFILE", "1"}.
inline void with_file_fault(RunOptions& o, const std::string& name,
                            const std::string& value) {
  o.env["LD_PRELOAD"] = file_fault_shim();
  o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  o.env[name] = value;
}
