// DOS paths from BBS data, mapped onto host paths just before they are opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One directory's names as read once.
struct DirListing {
  std::vector<std::string> names;  // in byte order
  // Each name's match key (dos_name.h) with the name's index, sorted: a
  // name held as raw CP437 and one held as UTF-8 each have a key, so a
  // lookup is one binary search and its matches come in byte order.
  std::vector<std::pair<std::string, uint32_t>> keys;
};

// Directory listings read for the lookups, by host directory; a directory
// is read at most once while its listing is kept.
struct DosPathCache {
  std::unordered_map<std::string, DirListing> listings;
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

// "KOVA_DRIVE_X is not set, so X: is /" when the drive that `dos_path`
// starts on has no value; empty for a set drive or a relative path.
std::string drive_hint(std::string_view dos_path);
