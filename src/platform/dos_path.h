// DOS paths from BBS data, mapped onto host paths just before they are opened.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One directory's names as read once, held compactly: a board's folder of
// 20,000 areas takes well under a megabyte.
struct DirListing {
  struct Piece {
    uint32_t at = 0;  // in `name_text` or `key_text`
    uint32_t length = 0;
  };
  struct Key {
    Piece text;         // in `key_text`
    uint32_t name = 0;  // index into `names`
  };
  // Every name, and every key, each ended by a NUL; eight more NULs end
  // each text, so that eight bytes can be read from any name or key.
  std::string name_text;
  std::string key_text;
  std::vector<Piece> names;  // in byte order
  // Each name's match key (dos_name.h) with the name's index, sorted: a
  // name held as raw CP437 and one held as UTF-8 each have a key, so a
  // lookup is one binary search and its matches come in byte order. Kept
  // folded, so that a comparison is one of plain bytes.
  std::vector<Key> keys;
  uint64_t last_lookup = 0;  // the last lookup that asked for it
  std::string_view name(size_t i) const {
    return std::string_view(name_text.data() + names[i].at, names[i].length);
  }
};

// Directory listings read for the lookups, by host directory; a directory
// is read at most once while its listing is kept. A lookup that asks for
// listings drops the ones it did not ask for: the areas of a board come in
// the order of its folders, so the next area needs the folders of this one
// (the board's, say) and not those of the last (its own folder). Memory
// stays that of one path's folders however many areas there are.
struct DosPathCache {
  std::unordered_map<std::string, DirListing> listings;
  // A listing no longer asked for, kept with its node and its room for the
  // next folder listed: a board with a folder an area lists one an area.
  std::unordered_map<std::string, DirListing>::node_type spare;
  uint64_t lookups = 0;
  // The steps of the last path found, from its drive's root. The leading
  // folders that were the first name tried at their step are where the next
  // path in the same folders starts: a lookup that succeeds under them finds
  // what one from the root would. The strings keep their room from path to
  // path.
  struct Step {
    std::string dos_part;  // the component as the record spells it
    std::string host;      // the host path up to and with it
    bool matched = false;  // found ignoring case
    bool first = false;    // the first name tried at its step
  };
  std::vector<Step> steps;
  // The parts of the path being looked up, their room kept.
  std::vector<std::string_view> split_parts;
  std::string steps_base;
  size_t known_folders = 0;  // leading steps to start below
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
// The host path with every component as written, as map_dos_path gives it
// when that path exists. `known_missing` is set when the listings kept show
// that it does not: a folder on its way, listed, lacks the name as
// written. Asks nothing of the host.
std::string dos_path_as_written(DosPathCache& cache, std::string_view dos_path,
                                bool& known_missing);
// map_dos_path for a path whose host path as written was just found
// missing (its open failed), without asking again.
std::string find_dos_path(DosPathCache& cache, std::string_view dos_path);

// "KOVA_DRIVE_X is not set, so X: is /" when the drive that `dos_path`
// starts on has no value; empty for a set drive or a relative path.
std::string drive_hint(std::string_view dos_path);
