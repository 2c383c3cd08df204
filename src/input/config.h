// The configuration file: positional DOS text lines, each read with its own
// limit (19, 39, 9, 4, 4, then 4 for every exclusion line).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos_text.h"

constexpr int kMaxExcludableArea = 255;

// Each value ends at the first NUL of its line.
struct ListerConfig {
  std::string bbs_directory;
  std::string bbs_name;  // line 2, CP437: the listing's other forms show it
  int16_t window_days = 0;
  std::array<bool, kMaxExcludableArea + 1> excluded{};  // [1..255] used
  // The first line longer than its read limit with more text after it (its
  // number from 1, 0 for none), and the characters its limit leaves room
  // for: from there on every line is read one place late.
  int overlong_line = 0;
  size_t overlong_line_max = 0;
};

// A configuration that is no regular file (a device named by mistake) is
// read up to this many bytes; a regular one whatever its size.
constexpr size_t kConfigStreamLimit = 64 * 1024;
// Starts `reader` over the open configuration with `block` (of `size`, more
// than kConfigStreamLimit): false for a stream longer than that.
bool start_config_reader(DosTextReader& reader, const FileHandle& config,
                         char* block, size_t size);
// Reads the lines of an open configuration file.
ListerConfig read_config(DosTextReader& reader);
// The refusal of a stream that goes on past kConfigStreamLimit.
std::string config_too_long_text(const std::string& config_path);
// "Can't open Config File" message for config_path, CR LF line ends.
std::string config_open_error_text(const std::string& config_path);
// The line for standard error that adds the system's reason to it, LF ended;
// `open_errno` is the failed open's errno.
std::string config_open_stderr_text(const std::string& config_path,
                                    int open_errno);
// The warning for the config's overlong line, "kova: " in front and LF
// ended; when the shift reaches the window, it says what the window is, or
// that --days gives it.
std::string config_overlong_line_text(const std::string& config_path,
                                      const ListerConfig& config,
                                      bool window_from_days = false);
// `current_dir` without a final '/', then "/kova.lst".
std::string make_listing_path(const std::string& current_dir);
// True when area number `area` (1-based) is left out of the listing.
bool is_excluded(const ListerConfig& config, long area);
