// DOS paths from BBS data, mapped onto host paths just before they are opened.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One directory's names as read once.
struct DirListing {
  std::vector<std::string> names;  // in byte order
  // A name with A-Z folded to the first of `names` that folds to it: a
  // case-blind lookup in a directory of many areas is one probe.
  std::unordered_map<std::string, size_t> first_by_folded;
};

// Directory listings read for case-blind lookups, kept for the whole run so
// that a directory is read at most once.
struct DosPathCache {
  std::map<std::string, DirListing> listings;
};

// `\` and `/` separate components; "X:" names the host directory in
// KOVA_DRIVE_X (else "/"); a drive-less path starting with a separator starts
// at drive C's root; any other path is relative to the current directory.
// Each component is used as written when it exists, else the first name in
// byte order that equals it ignoring ASCII case.
std::string map_dos_path(DosPathCache& cache, std::string_view dos_path);
