// What the listing core tells whoever watches a run: the seam between the
// passes over the file lists and the status screen. The listing calls these
// and knows nothing of rows, widths or frames; each event does nothing until
// a watcher sets it. The line count is the one exception: the passes bump a
// plain field and call `line_read` only when it is set, so that a run with
// no screen pays a counter a line and nothing more.
#pragma once

#include <cstdint>
#include <string>

// Fewer reads than this with no entry line are a few header lines, no
// cause for a warning.
constexpr int64_t kListWithoutEntriesReads = 10;

// The two passes over an area's file list.
enum class Pass { kScan = 0, kWrite = 1 };

// A file list that could not be opened.
struct ListProblem {
  long area_number = 0;  // 1-based
  const std::string* area_directory = nullptr;
  const std::string* dos_path = nullptr;  // as the record holds it
  std::string host_path;                  // what was opened
  int error = 0;                          // errno of the failed open
  bool is_the_listing = false;  // it opened, as the listing being written
};

// The listing that could not be opened, created or put in place.
struct ListingProblem {
  std::string path;  // the listing's path, as messages name it
  bool with_reason = true;
  int error = 0;
  // Set when it was the new file in this directory that could not be made.
  std::string directory;
  std::string note;  // why the old file could not be written instead
};

struct Progress {
  void* sink = nullptr;  // handed back to every function below
  int64_t lines = 0;     // reads of the list last scanned

  // The scan pass starts reading a list.
  void (*reading_list)(void* sink, const std::string& file_list_path) =
      [](void*, const std::string&) {};
  // The scan pass's count of reads so far, once a block and at the end of
  // the list; null when nobody looks.
  void (*line_read)(void* sink, int64_t lines) = nullptr;
  // The next read must fetch a block: a pipe may keep it waiting, likely
  // so when the last block came short.
  void (*may_wait)(void* sink, bool likely) = [](void*, bool) {};
  // The scan pass read its list to the end.
  void (*list_done)(void* sink) = [](void*) {};
  // The scan pass read a list of kListWithoutEntriesReads reads or more and
  // none of them was an entry line: a list in another layout, most likely.
  void (*list_without_entries)(void* sink, long area_number,
                               const std::string& file_list_path) =
      [](void*, long, const std::string&) {};
  void (*list_missing)(void* sink, Pass pass, const ListProblem& problem) =
      [](void*, Pass, const ListProblem&) {};
  // The listing file could not be opened or written. The run ends after
  // either, with the report standing.
  void (*listing_unopened)(void* sink, const ListingProblem& problem) =
      [](void*, const ListingProblem&) {};
  void (*listing_unwritten)(void* sink, const std::string& path,
                            int error) = [](void*, const std::string&, int) {};
  // A copy into the old file failed part-way: after the report above, the
  // old file may now be incomplete.
  void (*listing_incomplete)(void* sink, const std::string& path) =
      [](void*, const std::string&) {};
  // Every area has been through both passes.
  void (*areas_done)(void* sink) = [](void*) {};
};

// How a step of the listing ended; a failure has been reported already.
enum class [[nodiscard]] Outcome{kDone, kFailed};
