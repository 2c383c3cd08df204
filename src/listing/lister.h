// What a run holds between its steps: set once during set-up, then read by
// the area loop; and the loop's own per-area state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/status_screen.h"
#include "input/area_file.h"
#include "input/calendar.h"
#include "input/config.h"
#include "platform/dos_path.h"

struct GrandTotals {
  int64_t file_count = 0;
  int64_t byte_count = 0;
};

struct EntryDate {
  int16_t month = 0;
  int16_t day = 0;
  int16_t year = 0;
  int32_t doy = 0;
};

constexpr size_t kReadBlockSize = 128 * 1024;

struct Lister {
  const char* program_version = "v1.4";
  ListerConfig config;
  std::string listing_path;
  std::string area_file_path;
  RunDate run_date;
  AreaTable areas;
  GrandTotals totals;
  StatusScreen* screen = nullptr;
  DosPathCache paths;

  // The area loop.
  long current_area = 0;
  bool area_has_new = false;
  EntryDate entry_date;
  int64_t area_files = 0;
  int64_t area_bytes = 0;
  std::string area_number_text;

  // One block buffer for every file list, so a pass allocates nothing.
  std::unique_ptr<char[]> read_block;
};
