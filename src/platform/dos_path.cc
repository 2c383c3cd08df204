#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Only A-Z fold: bytes above 127 are code-page characters, compared exactly.
char fold_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = fold_ascii(c);
  return out;
}

// The drive's root as the sysop configured it; unset or empty is "/".
std::string drive_root(char letter) {
  std::string name = "KOVA_DRIVE_";
  name += fold_ascii(letter);
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return "/";
  return value;
}

// `base` empty stands for the current directory.
std::string join(const std::string& base, std::string_view name) {
  std::string out = base;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string as_directory(const std::string& base) {
  return base.empty() ? std::string(".") : base;
}

bool name_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The sorted listing of `dir`, read on first use and kept. A directory that
// cannot be read gives nullptr and is not kept: it has no case-blind matches,
// yet names in it may still be reachable as written.
const DirListing* listing_of(DosPathCache& cache, const std::string& dir) {
  auto it = cache.listings.find(dir);
  if (it != cache.listings.end()) return &it->second;
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) return nullptr;
  DirListing listing;
  while (const dirent* e = ::readdir(d.get())) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    listing.names.emplace_back(n);
  }
  // std::string orders by unsigned byte, which is the order wanted here.
  std::sort(listing.names.begin(), listing.names.end());
  // emplace keeps the first name to fold to a key.
  for (size_t i = 0; i < listing.names.size(); ++i)
    listing.first_by_folded.emplace(folded(listing.names[i]), i);
  return &cache.listings.emplace(dir, std::move(listing)).first->second;
}

bool exists_as_written(const DosPathCache& cache, const std::string& dir,
                       std::string_view name) {
  auto it = cache.listings.find(dir);
  if (it == cache.listings.end()) return name_exists(join(dir, name));
  const std::vector<std::string>& names = it->second.names;
  return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace

std::string map_dos_path(DosPathCache& cache, std::string_view dos_path) {
  std::string base;  // empty: the current directory
  size_t pos = 0;
  if (dos_path.size() >= 2 && is_ascii_letter(dos_path[0]) &&
      dos_path[1] == ':') {
    base = drive_root(dos_path[0]);
    pos = 2;
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    base = drive_root('C');
  }

  std::vector<std::string_view> parts;
  while (pos < dos_path.size()) {
    size_t end = pos;
    while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
    if (end > pos) parts.push_back(dos_path.substr(pos, end - pos));
    pos = end + 1;
  }

  std::string written = base;
  for (std::string_view p : parts) written = join(written, p);
  if (parts.empty() || name_exists(written)) return written;

  std::string host = base;
  bool matching = true;
  for (std::string_view p : parts) {
    if (!matching || p == "." || p == "..") {
      host = join(host, p);
      continue;
    }
    std::string dir = as_directory(host);
    if (exists_as_written(cache, dir, p)) {
      host = join(host, p);
      continue;
    }
    const DirListing* listing = listing_of(cache, dir);
    const std::string* found = nullptr;
    if (listing != nullptr) {
      auto match = listing->first_by_folded.find(folded(p));
      if (match != listing->first_by_folded.end())
        found = &listing->names[match->second];
    }
    if (found == nullptr) {
      // Nothing further can match below a name that is not there; the open
      // will fail on the path as written.
      matching = false;
      host = join(host, p);
    } else {
      host = join(host, *found);
    }
  }
  return host;
}
