// DOS paths from BBS data, mapped onto host paths just before they are opened.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_listing.h"

// Directory listings read for the lookups, by host directory; a directory
// is read at most once while its listing is kept. A lookup that asks for
// listings drops the ones it did not ask for: the areas of a board come in
// the order of its folders, so the next area needs the folders of this one
// (the board's, say) and not those of the last (its own folder). Memory
// stays that of one path's folders however many areas there are, and they
// are few enough to be gone through.
struct DosPathCache {
  struct Kept {
    std::string dir;
    DirListing listing;
  };
  // Each where it was made: a lookup holds on to some while it adds others.
  std::vector<std::unique_ptr<Kept>> listings;
  // A listing no longer asked for, kept with its room for the next folder
  // listed: a board with a folder an area lists one an area.
  std::unique_ptr<Kept> spare;
  uint64_t lookups = 0;
  // The steps of the last path found, from its drive's root. The leading
  // folders that were the first name tried at their step are where the next
  // path in the same folders starts: a lookup that succeeds under them finds
  // what one from the root would. The strings keep their room from path to
  // path.
  struct Step {
    std::string dos_part;  // the component as the record spells it
    size_t host_end = 0;   // the host path up to and with it: in `found`
    bool matched = false;  // found ignoring case
    bool first = false;    // the first name tried at its step
    std::vector<uint32_t> matches;  // where its names that match stand
  };
  std::vector<Step> steps;
  // The host path being tried, and the last one found.
  std::string found;
  std::string steps_base;
  size_t known_folders = 0;  // leading steps to start below
  // The last path split, and its parts, which point into it: the same path
  // asked for twice in a row is split once.
  std::string split_text;
  std::string_view split_base;  // its drive's root, in drive_roots
  std::vector<std::string_view> split_parts;
  bool split_made = false;
  std::string written;   // a path as written, walked through the listings
  std::string part_key;  // the key of a component looked for
  std::string utf8_key;  // a name's UTF-8 key, as a listing is made
  // Each drive's root as its KOVA_DRIVE_ variable gives it, read once.
  std::array<std::string, 26> drive_roots;
  uint32_t drive_roots_read = 0;  // bit i: drive 'A' + i
};

// `\` and `/` separate components; "X:" names the host directory in
// KOVA_DRIVE_X (else "/"); a drive-less path starting with a separator starts
// at drive C's root; any other path is relative to the current directory.
// Each component is used as written when it exists, else a name in that
// directory that matches it ignoring case and encoding (dos_name.h). Where
// several names match, they are tried, as written first and then in byte
// order, until the whole path exists; when none does, the path of the first
// match at each step is returned (and past a step with none, as written).
std::string map_dos_path(DosPathCache& cache, std::string_view dos_path);
// Whether the listings kept show that the host path as written (below) is
// not there: a folder on its way, listed, lacks the name as written. Asks
// nothing of the host.
bool dos_path_known_missing(DosPathCache& cache, std::string_view dos_path);
// The host path with every component as written, as map_dos_path gives it
// when that path exists, in `host` (whose room is kept).
void dos_path_as_written(DosPathCache& cache, std::string_view dos_path,
                         std::string& host);
// Both at once.
std::string dos_path_as_written(DosPathCache& cache, std::string_view dos_path,
                                bool& known_missing);
// map_dos_path for a path whose host path as written was just found
// missing (its open failed), without asking again. The reference is to the
// cache's own text, good until its next lookup.
const std::string& find_dos_path_in(DosPathCache& cache,
                                    std::string_view dos_path);
std::string find_dos_path(DosPathCache& cache, std::string_view dos_path);

// "KOVA_DRIVE_X is not set, so X: is /" when the drive that `dos_path`
// starts on has no value; empty for a set drive or a relative path.
std::string drive_hint(std::string_view dos_path);
