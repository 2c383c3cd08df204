// The configuration file: positional DOS text lines, each read with its own
// limit (19, 39, 9, 4, 4, then 4 for every exclusion line).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_text.h"

constexpr int kMaxExcludableArea = 255;

constexpr int kMaxToldConfigLines = 10;

// A window or exclusion line whose value is not what its place takes (not
// a number, or an area number out of range), to be warned about.
struct ConfigOddLine {
  int line = 0;          // physical, from 1 in the file
  bool window = false;   // the window's line, else an exclusion line
  bool missing = false;  // the window's: the file ended before it
  std::string text;      // what was read, up to its NUL, CP437
};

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
  bool byte_order_mark = false;  // a UTF-8 one, skipped before line 1
  // The odd lines read before any shift (after it every line is out of
  // place, which the shift's warning says), the first ten, and how many
  // more there were.
  std::vector<ConfigOddLine> odd_lines;
  int more_odd_lines = 0;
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
// All the warnings about the configuration, in order: the byte-order mark,
// the overlong line, the odd lines and how many more; "kova: " in front
// and LF ended. `window_from_days`: --days gives the window.
std::string config_warnings_text(const std::string& config_path,
                                 const ListerConfig& config,
                                 bool window_from_days);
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
