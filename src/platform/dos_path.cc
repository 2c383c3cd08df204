#include "platform/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/dos_name.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// The letter of the drive a path starts on, or 0 for a relative path.
char drive_of(std::string_view dos_path) {
  if (dos_path.size() >= 2 && is_ascii_letter(dos_path[0]) &&
      dos_path[1] == ':')
    return upper_ascii(dos_path[0]);
  if (!dos_path.empty() && is_separator(dos_path[0])) return 'C';
  return 0;
}

const char* drive_value(char letter) {
  std::string name = "KOVA_DRIVE_";
  name += letter;
  const char* value = std::getenv(name.c_str());
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The drive's root as the sysop configured it; unset or empty is "/".
std::string drive_root(char letter) {
  const char* value = drive_value(letter);
  return value != nullptr ? value : "/";
}

// `path` empty stands for the current directory.
void append_name(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// The directory `host` names, the current one for "", with a NUL after
// it for the host's calls.
std::string_view as_directory(const std::string& host) {
  return host.empty() ? std::string_view(".") : std::string_view(host);
}

bool name_exists(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

bool passes_through(std::string_view part) {
  return part == "." || part == "..";
}

// `text`, which lies outside `to`, in `to`, whose room is kept: assign's
// care for a text within its own string costs more than the copy of a path.
void put_text(std::string& to, std::string_view text) {
  to.clear();
  to.append(text.data(), text.size());
}

// --- listings
// -----------------------------------------------------------------

const std::string& key_of(DosPathCache& cache, std::string_view component) {
  std::string& key = cache.part_key;
  key.resize(component.size());
  for (size_t i = 0; i < component.size(); ++i)
    key[i] = static_cast<char>(
        kDosNameFold.to[static_cast<unsigned char>(component[i])]);
  return key;
}

bool has_name(DosPathCache& cache, const DirListing& listing,
              std::string_view name) {
  return dir_listing_has(listing, key_of(cache, name), name);
}

void matches_of(DosPathCache& cache, const DirListing& listing,
                std::string_view component, std::vector<uint32_t>& matches) {
  dir_listing_matches(listing, key_of(cache, component), matches);
}

DirListing* kept_listing(DosPathCache& cache, std::string_view dir) {
  for (const auto& kept : cache.listings)
    if (same_text(kept->dir, dir)) return &kept->listing;
  return nullptr;
}

// The listing of `dir` (as_directory's), read now and kept while lookups
// need it. A directory that cannot be read gives nullptr and is not kept:
// it has no matches, yet names in it may still be reachable as written.
DirListing* new_listing(DosPathCache& cache, std::string_view dir) {
  // The spare's room is reused.
  if (cache.spare == nullptr)
    cache.spare = std::make_unique<DosPathCache::Kept>();
  DirListing& listing = cache.spare->listing;
  dir_listing_clear(listing);
  if (!dir_listing_read(dir.data(), listing, cache.utf8_key)) return nullptr;
  listing.last_lookup = cache.lookups;
  put_text(cache.spare->dir, dir);
  cache.listings.push_back(std::move(cache.spare));
  return &listing;
}

// The listing of the directory `host` names, read on first use.
DirListing* listing_of(DosPathCache& cache, const std::string& host) {
  const std::string_view dir = as_directory(host);
  if (DirListing* kept = kept_listing(cache, dir)) {
    kept->last_lookup = cache.lookups;
    return kept;
  }
  return new_listing(cache, dir);
}

// Whether `name` is in the directory `host` names: from its listing when it
// is kept, else from the host.
bool exists_as_written(DosPathCache& cache, std::string& host,
                       std::string_view name) {
  if (DirListing* kept = kept_listing(cache, as_directory(host))) {
    kept->last_lookup = cache.lookups;
    return has_name(cache, *kept, name);
  }
  const size_t at = host.size();
  append_name(host, name);
  const bool exists = name_exists(host.c_str());
  host.resize(at);
  return exists;
}

// --- lookups
// ------------------------------------------------------------------

struct SplitPath {
  std::string_view base;  // the drive's root; empty: the current directory
  const std::vector<std::string_view>& parts;
};

struct Lookup {
  DosPathCache& cache;
  const std::vector<std::string_view>& parts;
  std::string& path;  // the host path tried: each step adds to it
};

// Notes step i of the path being tried: parts[i], taken as the path's end.
void note_step(Lookup& l, size_t i, bool matched, bool first) {
  DosPathCache::Step& step = l.cache.steps[i];
  put_text(step.dos_part, l.parts[i]);
  step.host_end = l.path.size();
  step.matched = matched;
  step.first = first;
}

// True when parts[i..] resolve under l.path to a path that exists, which
// l.path then is; else l.path is as it was. Each host directory on the way
// is visited once, so the work is bounded by the matching directories of
// the tree. `matched`: l.path was reached by a match ignoring case. The
// last name in such a folder is then looked for in its listing at once:
// its names are likely spelt otherwise too, and the listing would be read
// next anyway.
bool resolve(Lookup& l, size_t i, bool matched = false) {
  // Every name taken so far was seen to exist, as written or listed.
  if (i == l.parts.size()) return true;
  std::string& path = l.path;
  const size_t at = path.size();
  const std::string_view part = l.parts[i];
  if (passes_through(part)) {
    append_name(path, part);
    if ((i + 1 < l.parts.size() || name_exists(path.c_str()))) {
      note_step(l, i, false, false);
      if (resolve(l, i + 1)) return true;
    }
    path.resize(at);
    return false;
  }
  // The names that match, and whether the one as written is among them,
  // from the folder's listing when it is kept (or, for the last name in a
  // folder reached by a match, read now), else from the host. The steps
  // were made room for before the lookup: this one's stays put.
  std::vector<uint32_t>& matches = l.cache.steps[i].matches;
  DirListing* listing = kept_listing(l.cache, as_directory(path));
  if (listing == nullptr && matched && i + 1 == l.parts.size())
    listing = new_listing(l.cache, as_directory(path));
  bool as_written = false;
  if (listing != nullptr) {
    listing->last_lookup = l.cache.lookups;
    matches_of(l.cache, *listing, part, matches);
    for (const uint32_t match : matches)
      as_written = as_written || same_text(listing->name(match), part);
  } else {
    as_written = exists_as_written(l.cache, path, part);
  }
  bool first = true;  // the first name tried here
  const auto take = [&](std::string_view name, bool by_match) {
    append_name(path, name);
    note_step(l, i, by_match, first);
    first = false;
    if (resolve(l, i + 1, by_match)) return true;
    path.resize(at);
    return false;
  };
  if (as_written && take(part, false)) return true;
  // Other spellings only when the one as written leads nowhere: a board
  // stored as its records spell it never lists a directory.
  if (listing == nullptr) {
    listing = listing_of(l.cache, path);
    if (listing == nullptr) return false;
    matches_of(l.cache, *listing, part, matches);
  }
  for (const uint32_t match : matches) {
    const std::string_view name = listing->name(match);
    if (as_written && same_text(name, part)) continue;
    if (take(name, true)) return true;
  }
  return false;
}

// How many of the path's folders the last path found went through first:
// the lookup may start below them.
size_t known_folders(const DosPathCache& cache, const SplitPath& split) {
  if (!same_text(cache.steps_base, split.base)) return 0;
  size_t k = 0;
  while (k < cache.known_folders && k + 1 < split.parts.size() &&
         same_text(cache.steps[k].dos_part, split.parts[k]))
    ++k;
  return k;
}

// Keeps the listings of the folders a lookup starts below, as a lookup
// from the root would have asked for them.
void keep_listings_above(DosPathCache& cache, const SplitPath& split,
                         size_t k) {
  for (size_t j = 0; j < k; ++j) {
    std::string_view dir = j == 0 ? split.base
                                  : std::string_view(cache.found)
                                        .substr(0, cache.steps[j - 1].host_end);
    if (dir.empty()) dir = ".";
    if (DirListing* kept = kept_listing(cache, dir))
      kept->last_lookup = cache.lookups;
  }
}

// The path a failed lookup names, in l.path: at each step the name as
// written when it exists, else the first match; past a step with neither,
// as written.
void first_matches(Lookup& l, std::string_view base) {
  std::string& host = l.path;
  put_text(host, base);
  bool matching = true;
  std::vector<uint32_t>& found = l.cache.steps[0].matches;
  for (std::string_view part : l.parts) {
    if (!matching || passes_through(part) ||
        exists_as_written(l.cache, host, part)) {
      append_name(host, part);
      continue;
    }
    const DirListing* listing = listing_of(l.cache, host);
    found.clear();
    if (listing != nullptr) matches_of(l.cache, *listing, part, found);
    if (found.empty()) {
      matching = false;
      append_name(host, part);
    } else {
      append_name(host, listing->name(found.front()));
    }
  }
}

// The top bit of each byte of `w` that is a separator, and no other bit.
uint64_t separator_bytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  // Exact, with no borrow from one byte to the next: a byte is 0 when
  // neither its low seven bits nor its top bit are set.
  const auto zero_bytes = [](uint64_t x) {
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  };
  return zero_bytes(w ^ (kOnes * '\\')) | zero_bytes(w ^ (kOnes * '/'));
}

const std::string& cached_drive_root(DosPathCache& cache, char letter) {
  const auto i = static_cast<unsigned>(letter - 'A');
  if ((cache.drive_roots_read >> i & 1) == 0) {
    cache.drive_roots[i] = drive_root(letter);
    cache.drive_roots_read |= uint32_t{1} << i;
  }
  return cache.drive_roots[i];
}

// The drive's root and the components, pointing into the cache.
SplitPath split_dos_path(DosPathCache& cache, std::string_view dos_path) {
  if (cache.split_made && same_text(cache.split_text, dos_path))
    return {cache.split_base, cache.split_parts};
  cache.split_made = true;
  put_text(cache.split_text, dos_path);
  cache.split_parts.clear();
  cache.split_base = {};
  const std::string_view text = cache.split_text;
  size_t pos = 0;
  char drive = drive_of(text);
  if (drive != 0) {
    cache.split_base = cached_drive_root(cache, drive);
    if (!is_separator(text[0])) pos = 2;
  }
  // The separators eight bytes at a time: a record's path is some thirty.
  size_t start = pos;
  for (size_t block = pos; block < text.size(); block += 8) {
    uint64_t w = 0;
    if (text.size() - block >= 8)
      w = lookup_load8(text.data() + block);
    else
      std::memcpy(&w, text.data() + block, text.size() - block);
    if constexpr (std::endian::native == std::endian::big)
      w = __builtin_bswap64(w);
    for (uint64_t bits = separator_bytes(w); bits != 0; bits &= bits - 1) {
      const size_t at = block + static_cast<size_t>(std::countr_zero(bits)) / 8;
      if (at > start)
        cache.split_parts.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  if (text.size() > start) cache.split_parts.push_back(text.substr(start));
  return {cache.split_base, cache.split_parts};
}

void append_joined(const SplitPath& split, std::string& host) {
  put_text(host, split.base);
  for (std::string_view p : split.parts) append_name(host, p);
}

// The lookup proper, for a path not found as written: into cache.found.
void find_split_path(DosPathCache& cache, const SplitPath& split) {
  ++cache.lookups;
  if (cache.steps.size() < split.parts.size())
    cache.steps.resize(split.parts.size());
  std::string& path = cache.found;
  Lookup lookup{cache, split.parts, path};
  bool resolved = false;
  // The steps below `known` stay as they were: the same folders, taken
  // the same way, and `found` still begins with them.
  if (const size_t known = known_folders(cache, split); known > 0) {
    keep_listings_above(cache, split, known);
    const DosPathCache::Step& above = cache.steps[known - 1];
    path.resize(above.host_end);
    resolved = resolve(lookup, known, above.matched);
  }
  if (!resolved) {
    put_text(path, split.base);
    resolved = resolve(lookup, 0);
  }
  cache.known_folders = 0;
  if (resolved) {
    if (!same_text(cache.steps_base, split.base))
      put_text(cache.steps_base, split.base);
    while (cache.known_folders + 1 < split.parts.size() &&
           cache.steps[cache.known_folders].first)
      ++cache.known_folders;
  } else {
    first_matches(lookup, split.base);
  }
  // What this lookup did not ask for, the next will not either.
  for (size_t i = 0; i < cache.listings.size();) {
    if (cache.listings[i]->listing.last_lookup == cache.lookups) {
      ++i;
      continue;
    }
    if (cache.spare == nullptr) cache.spare = std::move(cache.listings[i]);
    cache.listings.erase(cache.listings.begin() + static_cast<long>(i));
  }
}

}  // namespace

std::string map_dos_path(DosPathCache& cache, std::string_view dos_path) {
  const SplitPath split = split_dos_path(cache, dos_path);
  std::string written;
  append_joined(split, written);
  if (split.parts.empty() || name_exists(written.c_str())) return written;
  find_split_path(cache, split);
  return cache.found;
}

bool dos_path_known_missing(DosPathCache& cache, std::string_view dos_path) {
  const SplitPath split = split_dos_path(cache, dos_path);
  // Only while every folder so far is listed; the first name one lacks
  // ends it.
  std::string& host = cache.written;
  put_text(host, split.base);
  for (std::string_view part : split.parts) {
    if (passes_through(part)) return false;
    const DirListing* kept = kept_listing(cache, as_directory(host));
    if (kept == nullptr) return false;
    if (!has_name(cache, *kept, part)) return true;
    append_name(host, part);
  }
  return false;
}

void dos_path_as_written(DosPathCache& cache, std::string_view dos_path,
                         std::string& host) {
  append_joined(split_dos_path(cache, dos_path), host);
}

std::string dos_path_as_written(DosPathCache& cache, std::string_view dos_path,
                                bool& known_missing) {
  known_missing = dos_path_known_missing(cache, dos_path);
  std::string host;
  dos_path_as_written(cache, dos_path, host);
  return host;
}

const std::string& find_dos_path_in(DosPathCache& cache,
                                    std::string_view dos_path) {
  const SplitPath split = split_dos_path(cache, dos_path);
  if (split.parts.empty()) {
    // Not a lookup, but `found` no longer holds the last path found.
    cache.known_folders = 0;
    append_joined(split, cache.found);
    return cache.found;
  }
  find_split_path(cache, split);
  return cache.found;
}

std::string find_dos_path(DosPathCache& cache, std::string_view dos_path) {
  return find_dos_path_in(cache, dos_path);
}

std::string drive_hint(std::string_view dos_path) {
  char drive = drive_of(dos_path);
  if (drive == 0 || drive_value(drive) != nullptr) return "";
  return std::string("KOVA_DRIVE_") + drive + " is not set, so " + drive +
         ": is /";
}
