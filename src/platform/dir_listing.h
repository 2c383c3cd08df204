// A directory's names, read once for the case-blind lookup of DOS paths
// and held compactly, with what finds a name by its match key (dos_name.h)
// without going through them all.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// One directory's names as read once, held compactly: a board's folder of
// 20,000 areas takes well under half a megabyte.
struct DirListing {
  // Every name, each after its length in two bytes (getdents64 gives names
  // shorter than 64 KiB), in the order the directory gave them. A name's
  // match key (dos_name.h) read as raw CP437 is the name folded byte for
  // byte, so it is not kept.
  std::string name_text;
  uint32_t names = 0;
  // The names held as UTF-8 whose key read so is not their raw one, with
  // that key in key_text: a name may match in either spelling.
  struct Utf8Key {
    uint32_t name_at = 0;  // in name_text, at its length
    uint32_t key_at = 0;
    uint32_t key_length = 0;
  };
  std::vector<Utf8Key> utf8_keys;
  std::string key_text;
  // A large folder's keys by a hash of their text, probed in turn: 0 for
  // none, else a name's place in name_text plus one, or kUtf8Slot and a
  // utf8_keys index. A small folder has none and is gone through, so that
  // a folder of one name costs nothing to make.
  static constexpr uint32_t kUtf8Slot = 0x80000000;
  std::vector<uint32_t> slots;
  uint64_t last_lookup = 0;  // the last lookup that asked for it
  std::string_view name(uint32_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(name_text.data());
    const size_t length = p[at] | static_cast<size_t>(p[at + 1]) << 8;
    return std::string_view(name_text.data() + at + 2, length);
  }
};

// Texts compared for equality as the lookup does it, often: paths and names
// of a few dozen bytes, which differ mostly at their ends.
inline uint64_t lookup_load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint32_t lookup_load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline bool same_text(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) {
    if (lookup_load8(x + n - 8) != lookup_load8(y + n - 8)) return false;
    return n <= 16 ? lookup_load8(x) == lookup_load8(y)
                   : std::memcmp(x, y, n - 8) == 0;
  }
  if (n >= 4)
    return lookup_load4(x) == lookup_load4(y) &&
           lookup_load4(x + n - 4) == lookup_load4(y + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// Empties `listing`, keeping its room.
void dir_listing_clear(DirListing& listing);

// Reads the names of `dir` (NUL-terminated) into the empty `listing` and
// makes their keys; `utf8_key` is room for one key at a time. False when
// the directory cannot be read or holds more than a listing can place.
bool dir_listing_read(const char* dir, DirListing& listing,
                      std::string& utf8_key);

// Whether `listing` holds `name` itself; `key` is its match key.
bool dir_listing_has(const DirListing& listing, std::string_view key,
                     std::string_view name);

// The places of the names in `listing` whose key is `key`, in `matches`, in
// the byte order of the names. Matches are few: one, or one for each
// spelling.
void dir_listing_matches(const DirListing& listing, std::string_view key,
                         std::vector<uint32_t>& matches);
