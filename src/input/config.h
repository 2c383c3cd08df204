// The configuration file: positional DOS text lines, each read with its own
// limit (19, 39, 9, 4, 4, then 4 for every exclusion line).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos_text.h"

constexpr int kMaxExcludableArea = 255;

struct ListerConfig {
  std::string bbs_directory;
  int16_t window_days = 0;
  std::array<bool, kMaxExcludableArea + 1> excluded{};  // [1..255] used
};

// Reads the lines of an open configuration file.
ListerConfig read_config(DosTextReader& reader);
// "Can't open Config File" message for config_path, CR LF line ends.
std::string config_open_error_text(const std::string& config_path);
// `current_dir` without a final '/', then "/kova.lst".
std::string make_listing_path(const std::string& current_dir);
// True when area number `area` (1-based) is left out of the listing.
bool is_excluded(const ListerConfig& config, long area);
