// What the listing core tells whoever watches a run: the seam between the
// passes over the file lists and the status screen. The listing calls these
// and knows nothing of rows, widths or frames; each event does nothing until
// a watcher sets it. The line count is the one exception: the passes bump a
// plain field and call `line_read` only when it is set, so that a run with
// no screen pays a counter a line and nothing more. A failure that ends the
// run is no event: it comes back as the step's Outcome (outcome.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "outcome.h"

// Fewer reads than this with no entry line are a few header lines, no
// cause for a warning.
constexpr int64_t kListWithoutEntriesReads = 10;

// The two passes over an area's file list.
enum class Pass { kScan = 0, kWrite = 1 };

// A file list that could not be opened.
struct ListProblem {
  long area_number = 0;  // 1-based
  std::string_view area_directory;
  std::string_view dos_path;  // as the record holds it
  std::string host_path;      // what was opened
  int error = 0;              // errno of the failed open
  // Set when the list opened but its copy could not be made in this
  // directory (`error` is then the copy's).
  std::string copy_directory;
};

struct Progress {
  void* sink = nullptr;  // handed back to every function below
  int64_t lines = 0;     // reads of the list last scanned

  // The scan pass starts reading a list.
  void (*reading_list)(void* sink, std::string_view file_list_path) =
      [](void*, std::string_view) {};
  // The count of the list's reads so far, once a block and at the end of
  // the list; null when nobody looks. For a list with news that the
  // writing pass reads again, the scan stops at the news and the writing
  // pass counts on: the same counts, told at the same places.
  void (*line_read)(void* sink, int64_t lines) = nullptr;
  // The next read must fetch a block: a pipe may keep it waiting, likely
  // so when the last block came short.
  void (*may_wait)(void* sink, bool likely) = [](void*, bool) {};
  // The list was read to the end (by the writing pass, where it counted
  // on), or the writing pass could not open it again.
  void (*list_done)(void* sink) = [](void*) {};
  // The scan pass read a list of kListWithoutEntriesReads reads or more and
  // none of them was an entry line: a list in another layout, most likely.
  void (*list_without_entries)(void* sink, long area_number,
                               std::string_view file_list_path) =
      [](void*, long, std::string_view) {};
  void (*list_missing)(void* sink, Pass pass, const ListProblem& problem) =
      [](void*, Pass, const ListProblem&) {};
  // Every area has been through both passes.
  void (*areas_done)(void* sink) = [](void*) {};
};
