#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// `base` empty stands for the current directory.
void append_name(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

std::string join(const std::string& base, std::string_view name) {
  std::string out;
  out.reserve(base.size() + 1 + name.size());  // one allocation, not two
  out = base;
  append_name(out, name);
  return out;
}

std::string as_directory(const std::string& base) {
  return base.empty() ? std::string(".") : base;
}

bool name_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Every name in `dir` but . and .., each ended by a NUL (which no name
// holds), read with getdents64 straight from the descriptor: opendir would
// ask fstat first. False when it cannot be read.
bool read_names(const std::string& dir, std::string& names) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buf[32 * 1024];
  long got;
  while ((got = ::getdents64(fd, buf, sizeof buf)) > 0) {
    for (long at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      std::string_view n = e->d_name;
      if (n != "." && n != "..") names.append(n.data(), n.size() + 1);
      at += e->d_reclen;
    }
  }
  ::close(fd);
  return got == 0;
}

// Names and keys are compared eight bytes at once, as one number that
// orders as the bytes do: a listing's texts are followed by that many
// readable bytes, and so is a name looked for.
constexpr size_t kHeadBytes = 8;

uint64_t head_of(const char* p, size_t n) {
  uint64_t v;
  std::memcpy(&v, p, kHeadBytes);
  if constexpr (std::endian::native == std::endian::little)
    v = __builtin_bswap64(v);
  return n >= kHeadBytes ? v : v & ~(~uint64_t{0} >> (8 * n));
}

// As std::string_view::compare orders them: by unsigned byte. With equal
// heads, the shorter of two texts within eight bytes is the other's start.
int compare_texts(const char* a, size_t an, const char* b, size_t bn) {
  const uint64_t ha = head_of(a, an), hb = head_of(b, bn);
  if (ha != hb) return ha < hb ? -1 : 1;
  if (an <= kHeadBytes || bn <= kHeadBytes) return an < bn ? -1 : an > bn;
  return std::string_view(a + kHeadBytes, an - kHeadBytes)
      .compare(std::string_view(b + kHeadBytes, bn - kHeadBytes));
}

// A text looked for, followed by kHeadBytes readable bytes.
struct PaddedText {
  char room[64];
  std::string long_text;
  const char* data;
  size_t size;
  explicit PaddedText(std::string_view text) : size(text.size()) {
    if (text.size() + kHeadBytes <= sizeof room) {
      std::memcpy(room, text.data(), text.size());
      std::memset(room + text.size(), 0, kHeadBytes);
      data = room;
    } else {
      long_text.assign(text);
      long_text.append(kHeadBytes, '\0');
      data = long_text.data();
    }
  }
};

int compare_name(const DirListing& listing, DirListing::Piece p,
                 const PaddedText& text) {
  return compare_texts(listing.name_text.data() + p.at, p.length, text.data,
                       text.size);
}

int compare_key(const DirListing& listing, const DirListing::Key& k,
                const PaddedText& text) {
  return compare_texts(listing.key_text.data() + k.text.at, k.text.length,
                       text.data, text.size);
}

// A large folder's text is not kept at twice its size; a small one keeps
// its room for the next listing.
void trim_room(std::string& text) {
  if (text.capacity() > 2 * text.size() + 4096) text.shrink_to_fit();
}

// The sorted listing of `dir`, read on first use and kept while lookups
// need it. A directory that cannot be read gives nullptr and is not kept:
// it has no matches, yet names in it may still be reachable as written.
const DirListing* listing_of(DosPathCache& cache, const std::string& dir) {
  auto it = cache.listings.find(dir);
  if (it != cache.listings.end()) {
    it->second.last_lookup = cache.lookups;
    return &it->second;
  }
  // The spare's room is reused, its node and key too.
  auto node = std::move(cache.spare);
  if (node.empty()) {
    cache.listings.emplace(dir, DirListing{});
    node = cache.listings.extract(dir);
  }
  DirListing& listing = node.mapped();
  listing.name_text.clear();
  listing.key_text.clear();
  listing.names.clear();
  listing.keys.clear();
  std::string& text = listing.name_text;
  if (!read_names(dir, text)) {
    cache.spare = std::move(node);
    return nullptr;
  }
  listing.last_lookup = cache.lookups;
  const size_t count =
      static_cast<size_t>(std::count(text.begin(), text.end(), '\0'));
  listing.names.reserve(count);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\0', at);
    listing.names.push_back(
        {static_cast<uint32_t>(at), static_cast<uint32_t>(end - at)});
    at = end + 1;
  }
  // string_view orders by unsigned byte, which is the order wanted here.
  // A folder of one name, as a board with a folder an area has by the
  // thousand, needs no sorting.
  // Sized once the names are in: a large folder's listing is not grown
  // piece by piece.
  text.append(kHeadBytes, '\0');
  trim_room(text);
  if (count > 1)
    std::sort(listing.names.begin(), listing.names.end(),
              [&](DirListing::Piece a, DirListing::Piece b) {
                return compare_texts(text.data() + a.at, a.length,
                                     text.data() + b.at, b.length) < 0;
              });
  listing.keys.reserve(count);
  listing.key_text.reserve(text.size());
  std::string& keys = listing.key_text;
  std::string utf8_key;
  // The key that ends key_text, from `at`, as name `index`'s.
  const auto end_key = [&](uint32_t index, size_t at) {
    listing.keys.push_back(
        {{static_cast<uint32_t>(at), static_cast<uint32_t>(keys.size() - at)},
         index});
    keys += '\0';
  };
  for (size_t i = 0; i < listing.names.size(); ++i) {
    const std::string_view name = listing.name(i);
    const auto index = static_cast<uint32_t>(i);
    const size_t at = keys.size();
    append_dos_name_key(name, keys);
    // An ASCII name reads the same either way: one key.
    bool ascii = std::all_of(name.begin(), name.end(),
                             [](char c) { return (c & 0x80) == 0; });
    bool utf8 = !ascii && utf8_name_key(name, utf8_key) &&
                utf8_key != std::string_view(keys).substr(at);
    end_key(index, at);
    if (utf8) {
      const size_t utf8_at = keys.size();
      keys += utf8_key;
      end_key(index, utf8_at);
    }
  }
  keys.append(kHeadBytes, '\0');
  trim_room(keys);
  if (listing.keys.size() > 1)
    std::sort(listing.keys.begin(), listing.keys.end(),
              [&](const DirListing::Key& a, const DirListing::Key& b) {
                int order =
                    compare_texts(keys.data() + a.text.at, a.text.length,
                                  keys.data() + b.text.at, b.text.length);
                return order != 0 ? order < 0 : a.name < b.name;
              });
  node.key() = dir;
  return &cache.listings.insert(std::move(node)).position->second;
}

bool has_name(const DirListing& listing, std::string_view name) {
  const PaddedText text(name);
  auto it = std::lower_bound(listing.names.begin(), listing.names.end(), text,
                             [&](DirListing::Piece p, const PaddedText& t) {
                               return compare_name(listing, p, t) < 0;
                             });
  return it != listing.names.end() && compare_name(listing, *it, text) == 0;
}

bool exists_as_written(DosPathCache& cache, const std::string& dir,
                       std::string_view name) {
  auto it = cache.listings.find(dir);
  if (it == cache.listings.end()) return name_exists(join(dir, name));
  it->second.last_lookup = cache.lookups;
  return has_name(it->second, name);
}

// The keys in `listing` that match `component`: their names come in byte
// order.
struct Matches {
  const DirListing::Key* from;
  const DirListing::Key* to;
  const DirListing::Key* begin() const { return from; }
  const DirListing::Key* end() const { return to; }
};

Matches matches_of(const DirListing& listing, std::string_view component) {
  const PaddedText key(dos_name_key(component));
  const DirListing::Key* keys = listing.keys.data();
  const DirListing::Key* keys_end = keys + listing.keys.size();
  const DirListing::Key* first = std::lower_bound(
      keys, keys_end, key, [&](const DirListing::Key& k, const PaddedText& t) {
        return compare_key(listing, k, t) < 0;
      });
  // Matches are few: one, or one for each spelling.
  const DirListing::Key* last = first;
  while (last != keys_end && compare_key(listing, *last, key) == 0) ++last;
  return {first, last};
}

// The drive's root (empty: the current directory) and the components.
struct SplitPath {
  std::string base;
  std::vector<std::string_view>& parts;  // the cache's, its room kept
};

struct Lookup {
  DosPathCache& cache;
  const std::vector<std::string_view>& parts;
};

bool passes_through(std::string_view part) {
  return part == "." || part == "..";
}

// Notes step i of the path being tried: parts[i] taken as `host`.
void note_step(Lookup& l, size_t i, const std::string& host, bool matched,
               bool first) {
  std::vector<DosPathCache::Step>& steps = l.cache.steps;
  if (steps.size() <= i) steps.resize(i + 1);
  DosPathCache::Step& step = steps[i];
  step.dos_part.assign(l.parts[i]);
  step.host.assign(host);
  step.matched = matched;
  step.first = first;
}

// True when parts[i..] resolve under `host` to a path that exists; `out` is
// then that path. Each host directory on the way is visited once, so the
// work is bounded by the matching directories of the tree.
// `matched`: `host` was reached by a match ignoring case. The last name in
// such a folder is then looked for in its listing at once: its names are
// likely spelt otherwise too, and the listing would be read next anyway.
bool resolve(Lookup& l, const std::string& host, size_t i, std::string& out,
             bool matched = false) {
  // Every name taken so far was seen to exist, as written or listed.
  if (i == l.parts.size()) {
    out = host;
    return true;
  }
  std::string_view part = l.parts[i];
  if (passes_through(part)) {
    std::string next = join(host, part);
    if (i + 1 == l.parts.size() && !name_exists(next)) return false;
    note_step(l, i, next, false, false);
    return resolve(l, next, i + 1, out);
  }
  std::string dir = as_directory(host);
  const DirListing* listing = nullptr;
  bool as_written;
  if (matched && i + 1 == l.parts.size() &&
      (listing = listing_of(l.cache, dir)) != nullptr)
    as_written = has_name(*listing, part);
  else
    as_written = exists_as_written(l.cache, dir, part);
  bool first = true;  // the first name tried here
  const auto take = [&](std::string_view name, bool by_match) {
    std::string next = join(host, name);
    note_step(l, i, next, by_match, first);
    first = false;
    return resolve(l, next, i + 1, out, by_match);
  };
  if (as_written && take(part, false)) return true;
  // Other spellings only when the one as written leads nowhere: a board
  // stored as its records spell it never lists a directory.
  if (listing == nullptr) listing = listing_of(l.cache, dir);
  if (listing == nullptr) return false;
  for (const DirListing::Key& match : matches_of(*listing, part)) {
    const std::string_view name = listing->name(match.name);
    if (as_written && name == part) continue;
    if (take(name, true)) return true;
  }
  return false;
}

// How many of the path's folders the last path found went through first:
// the lookup may start below them.
size_t known_folders(const DosPathCache& cache, const SplitPath& split) {
  if (cache.steps_base != split.base) return 0;
  size_t k = 0;
  while (k < cache.known_folders && k + 1 < split.parts.size() &&
         cache.steps[k].dos_part == split.parts[k])
    ++k;
  return k;
}

// Keeps the listings of the folders a lookup starts below, as a lookup
// from the root would have asked for them.
void keep_listings_above(DosPathCache& cache, const SplitPath& split,
                         size_t k) {
  for (size_t j = 0; j < k; ++j) {
    auto it = cache.listings.find(
        as_directory(j == 0 ? split.base : cache.steps[j - 1].host));
    if (it != cache.listings.end()) it->second.last_lookup = cache.lookups;
  }
}

// The path a failed lookup names: at each step the name as written when it
// exists, else the first match; past a step with neither, as written.
std::string first_matches(Lookup& l, std::string host) {
  bool matching = true;
  for (std::string_view part : l.parts) {
    if (!matching || passes_through(part)) {
      host = join(host, part);
      continue;
    }
    std::string dir = as_directory(host);
    if (exists_as_written(l.cache, dir, part)) {
      host = join(host, part);
      continue;
    }
    const DirListing* listing = listing_of(l.cache, dir);
    Matches found{nullptr, nullptr};
    if (listing != nullptr) found = matches_of(*listing, part);
    if (found.from == found.to) {
      matching = false;
      host = join(host, part);
    } else {
      host = join(host, listing->name(found.from->name));
    }
  }
  return host;
}

const std::string& cached_drive_root(DosPathCache& cache, char letter) {
  const auto i = static_cast<unsigned>(letter - 'A');
  if ((cache.drive_roots_read >> i & 1) == 0) {
    cache.drive_roots[i] = drive_root(letter);
    cache.drive_roots_read |= uint32_t{1} << i;
  }
  return cache.drive_roots[i];
}

SplitPath split_dos_path(DosPathCache& cache, std::string_view dos_path) {
  SplitPath split{{}, cache.split_parts};
  split.parts.clear();
  size_t pos = 0;
  char drive = drive_of(dos_path);
  if (drive != 0) {
    split.base = cached_drive_root(cache, drive);
    if (!is_separator(dos_path[0])) pos = 2;
  }
  while (pos < dos_path.size()) {
    size_t end = pos;
    while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
    if (end > pos) split.parts.push_back(dos_path.substr(pos, end - pos));
    pos = end + 1;
  }
  return split;
}

std::string joined(const SplitPath& split) {
  std::string written = split.base;
  for (std::string_view p : split.parts) append_name(written, p);
  return written;
}

// The lookup proper, for a path not found as written.
std::string find_split_path(DosPathCache& cache, const SplitPath& split) {
  ++cache.lookups;
  Lookup lookup{cache, split.parts};
  std::string found;
  bool resolved = false;
  // The steps below `known` stay as they were: the same folders, taken
  // the same way.
  if (const size_t known = known_folders(cache, split); known > 0) {
    keep_listings_above(cache, split, known);
    const DosPathCache::Step& above = cache.steps[known - 1];
    resolved = resolve(lookup, above.host, known, found, above.matched);
  }
  if (!resolved) resolved = resolve(lookup, split.base, 0, found);
  cache.known_folders = 0;
  if (resolved) {
    cache.steps_base = split.base;
    while (cache.known_folders + 1 < split.parts.size() &&
           cache.steps[cache.known_folders].first)
      ++cache.known_folders;
  } else {
    found = first_matches(lookup, split.base);
  }
  // What this lookup did not ask for, the next will not either.
  for (auto it = cache.listings.begin(); it != cache.listings.end();) {
    if (it->second.last_lookup == cache.lookups)
      ++it;
    else if (cache.spare.empty())
      cache.spare = cache.listings.extract(it++);
    else
      it = cache.listings.erase(it);
  }
  return found;
}

}  // namespace

std::string map_dos_path(DosPathCache& cache, std::string_view dos_path) {
  SplitPath split = split_dos_path(cache, dos_path);
  std::string written = joined(split);
  if (split.parts.empty() || name_exists(written)) return written;
  return find_split_path(cache, split);
}

std::string dos_path_as_written(DosPathCache& cache, std::string_view dos_path,
                                bool& known_missing) {
  SplitPath split = split_dos_path(cache, dos_path);
  std::string host = split.base;
  known_missing = false;
  bool known = true;  // every folder so far is listed
  for (std::string_view part : split.parts) {
    if (known && !passes_through(part)) {
      auto it = cache.listings.find(as_directory(host));
      known = it != cache.listings.end();
      if (known && !has_name(it->second, part)) {
        known_missing = true;
        known = false;
      }
    } else {
      known = false;
    }
    append_name(host, part);
  }
  return host;
}

std::string find_dos_path(DosPathCache& cache, std::string_view dos_path) {
  SplitPath split = split_dos_path(cache, dos_path);
  if (split.parts.empty()) return joined(split);
  return find_split_path(cache, split);
}

std::string drive_hint(std::string_view dos_path) {
  char drive = drive_of(dos_path);
  if (drive == 0 || drive_value(drive) != nullptr) return "";
  return std::string("KOVA_DRIVE_") + drive + " is not set, so " + drive +
         ": is /";
}
