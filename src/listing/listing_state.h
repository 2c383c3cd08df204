// The state of the listing, split by how long each part lives: what set-up
// hands the area loop, what every file list shares, one area's two passes,
// the grand totals, and what the passes change for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/calendar.h"
#include "input/config.h"
#include "listing/area_selection.h"
#include "listing/area_window.h"
#include "listing/listing_writer.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "progress.h"

struct ListingForms;
struct SinceLastState;

// Made by set-up; the area loop only reads it.
struct ListingInputs {
  ListerConfig config;
  RunDate run_date;
  // Made once from run_date and config.window_days: what every pass of
  // every area tests dates against.
  NewDateWindow new_dates;
  std::string listing_path;  // as messages name it
  AreaSelection areas;       // --only and --exclude
  // --since-last: each area's window, by area number less one; empty
  // without it, when every area takes new_dates.
  std::vector<AreaWindow> windows;
  // The first run's window of an area with no mark, and the most days any
  // window reaches back (--days), or -1.
  int since_last_bound = -1;
  FileIdentity config_file;  // what was read as the configuration
};

constexpr size_t kReadBlockSize = 128 * 1024;

// What every file list shares, so that a pass allocates nothing.
struct FileListShared {
  DosPathCache paths;
  ReadBlock read_block = make_read_block(kReadBlockSize);
  // The run's outputs, which no file list may be: the refusal that ends
  // the run when `list` is one of them, done otherwise. Unset: no output
  // to fear. The run keeps its outputs; the core only asks.
  const void* outputs = nullptr;
  Outcome (*refuse_list)(const void* outputs, const FileIdentity& list,
                         long area_number) = nullptr;
};

// One area's two passes.
struct AreaPass {
  long current_area = 0;  // index into the AreaTable: area number less one
  bool area_has_new = false;
  WideCount area_files = 0;
  WideCount area_bytes = 0;
  // The host path the scan pass opened the list at; the writing pass opens
  // it again without looking it up. Its room is kept from area to area.
  std::string list_path;
  // A list that is no regular file (a FIFO, a device) gives its bytes once:
  // the scan copies them here, and both passes read the copy.
  FileHandle list_copy;
  std::string list_copy_directory;  // where it is
  // The area's window, and the entries it does not count as new.
  NewDateWindow window;
  const EntryKeys* known = nullptr;
  // With --since-last: whether both passes read the list, and the keys of
  // the entries dated today or later that the writing pass listed.
  bool list_read = false;
  // A read error ended the list early: what it did not give may be news,
  // so the area's mark stays.
  bool list_cut_short = false;
  // Why the list could not be opened, when it could not: for the forms.
  int list_error = 0;
  // With a screen that counts a list's reads: the scan of a list it may
  // read again stops at its first news, as with none, and the writing pass,
  // which reads the list whole anyway, counts on and ends the showing. It
  // shows only the counts past the last the scan showed, and ends at no
  // fewer than the scan read, should it find the list shorter or gone.
  bool count_goes_on = false;
  int64_t lines_shown = 0;
  int64_t lines_scanned = 0;
  bool record_keys = false;
  NewDateWindow from_today;
  EntryKeys listed;
};

struct GrandTotals {
  WideCount file_count = 0;
  WideCount byte_count = 0;
};

// What the passes change as they go, for the whole run: what every file
// list shares, the listing written, its grand totals, who watches, and the
// other forms (null when none is asked).
struct ListingRun {
  FileListShared& shared;
  ListingWriter& listing;
  GrandTotals& totals;
  Progress& progress;
  ListingForms* forms = nullptr;
  // With --since-last: each area read gets its new mark here.
  SinceLastState* next_marks = nullptr;
};
