// The file fault shim (tests/file_fault_shim.c) where any user can load it:
// the build tree may lie below a home directory another user cannot enter.
#pragma once

#include <string>

#include "test_util.h"

inline const std::string& file_fault_shim() {
  static AnyUserCopy copy(FILE_FAULT_SHIM_LIBRARY, "file_fault_shim.so");
  return copy.path;
}

// The shim preloaded with one fault, e.g. {"KOVA_TEST_NO_TMPFILE", "1"}.
inline void with_file_fault(RunOptions& o, const std::string& name,
                            const std::string& value) {
  o.env["LD_PRELOAD"] = file_fault_shim();
  o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  o.env[name] = value;
}
