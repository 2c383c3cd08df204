#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <utility>

#include "platform/dos_name.h"

namespace {

// Up to this many keys a listing is gone through; above, hashed.
constexpr size_t kKeysGoneThrough = 16;

constexpr uint64_t kHashStart = 0xcbf29ce484222325;  // FNV-1a
uint64_t hash_step(uint64_t h, unsigned char c) {
  return (h ^ c) * 0x100000001b3;
}
uint32_t hash_end(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 29)); }

uint32_t hash_of(std::string_view key) {
  uint64_t h = kHashStart;
  for (char c : key) h = hash_step(h, static_cast<unsigned char>(c));
  return hash_end(h);
}

// hash_of a raw name's key, made as it is folded.
uint32_t hash_of_folded(std::string_view name) {
  uint64_t h = kHashStart;
  for (char c : name)
    h = hash_step(h, kDosNameFold.to[static_cast<unsigned char>(c)]);
  return hash_end(h);
}

// Whether the raw key of `name` is `key`.
bool folds_to(std::string_view name, std::string_view key) {
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (kDosNameFold.to[static_cast<unsigned char>(name[i])] !=
        static_cast<unsigned char>(key[i]))
      return false;
  return true;
}

// Room for the names of a folder, whose places must fit below kUtf8Slot.
constexpr size_t kMostNameText = DirListing::kUtf8Slot - 1;

// Every name in `dir` but . and .., each after its length, read with
// getdents64 straight from the descriptor: opendir would ask fstat first.
bool read_names(const char* dir, DirListing& listing) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buf[32 * 1024];
  long got;
  std::string& text = listing.name_text;
  while ((got = ::getdents64(fd, buf, sizeof buf)) > 0) {
    for (long at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      at += e->d_reclen;
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
        continue;
      const size_t length = std::strlen(n);
      const size_t end = text.size();
      text.resize(end + 2 + length);
      text[end] = static_cast<char>(length & 0xFF);
      text[end + 1] = static_cast<char>(length >> 8);
      std::memcpy(text.data() + end + 2, n, length);
      ++listing.names;
    }
  }
  ::close(fd);
  return got == 0 && text.size() <= kMostNameText;
}

// A large folder's room is not kept at twice its size; a small one keeps
// its room for the next listing.
template <class Room>
inline void trim_room(Room& room) {
  if (room.capacity() > 2 * room.size() + 4096) room.shrink_to_fit();
}

bool is_ascii(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) & 0x80) return false;
  return true;
}

// The UTF-8 keys of the names that have one, and the slots of a large
// folder.
void make_keys(DirListing& listing, std::string& utf8) {
  const std::string& text = listing.name_text;
  for (size_t at = 0; at < text.size();) {
    const auto here = static_cast<uint32_t>(at);
    const std::string_view name = listing.name(here);
    at += 2 + name.size();
    // An ASCII name reads the same either way: one key.
    if (is_ascii(name) || !utf8_name_key(name, utf8) || folds_to(name, utf8))
      continue;
    listing.utf8_keys.push_back({here,
                                 static_cast<uint32_t>(listing.key_text.size()),
                                 static_cast<uint32_t>(utf8.size())});
    listing.key_text += utf8;
  }
  trim_room(listing.name_text);
  trim_room(listing.utf8_keys);
  trim_room(listing.key_text);
  const size_t keys = listing.names + listing.utf8_keys.size();
  if (keys <= kKeysGoneThrough) {
    trim_room(listing.slots);  // the room of a large folder listed before
    return;
  }
  // At most two thirds full, so that a probe ends soon.
  const size_t size = std::bit_ceil(keys * 3 / 2);
  listing.slots.assign(size, 0);
  const size_t mask = size - 1;
  const auto place = [&](uint32_t hash, uint32_t slot) {
    size_t s = hash & mask;
    while (listing.slots[s] != 0) s = (s + 1) & mask;
    listing.slots[s] = slot;
  };
  for (size_t at = 0; at < text.size();) {
    const auto here = static_cast<uint32_t>(at);
    const std::string_view name = listing.name(here);
    at += 2 + name.size();
    place(hash_of_folded(name), here + 1);
  }
  for (size_t i = 0; i < listing.utf8_keys.size(); ++i) {
    const DirListing::Utf8Key& k = listing.utf8_keys[i];
    place(
        hash_of(
            std::string_view(listing.key_text).substr(k.key_at, k.key_length)),
        DirListing::kUtf8Slot | static_cast<uint32_t>(i));
  }
  trim_room(listing.slots);
}

// Calls `f` with the place of each name in `listing` that has `key` until
// it returns true; whether one did.
template <class F>
bool any_match(const DirListing& listing, std::string_view key, F f) {
  const auto utf8_match = [&](const DirListing::Utf8Key& k) {
    return k.key_length == key.size() &&
           std::memcmp(listing.key_text.data() + k.key_at, key.data(),
                       key.size()) == 0 &&
           f(k.name_at);
  };
  if (listing.slots.empty()) {
    const std::string& text = listing.name_text;
    for (size_t at = 0; at < text.size();) {
      const auto here = static_cast<uint32_t>(at);
      const std::string_view name = listing.name(here);
      at += 2 + name.size();
      if (folds_to(name, key) && f(here)) return true;
    }
    for (const DirListing::Utf8Key& k : listing.utf8_keys)
      if (utf8_match(k)) return true;
    return false;
  }
  const size_t mask = listing.slots.size() - 1;
  for (size_t s = hash_of(key) & mask;; s = (s + 1) & mask) {
    const uint32_t slot = listing.slots[s];
    if (slot == 0) return false;
    if (slot & DirListing::kUtf8Slot) {
      if (utf8_match(listing.utf8_keys[slot & ~DirListing::kUtf8Slot]))
        return true;
    } else if (folds_to(listing.name(slot - 1), key) && f(slot - 1)) {
      return true;
    }
  }
}

}  // namespace

void dir_listing_clear(DirListing& listing) {
  listing.name_text.clear();
  listing.names = 0;
  listing.utf8_keys.clear();
  listing.key_text.clear();
  listing.slots.clear();
}

bool dir_listing_read(const char* dir, DirListing& listing,
                      std::string& utf8_key) {
  if (!read_names(dir, listing)) return false;
  make_keys(listing, utf8_key);
  return true;
}

bool dir_listing_has(const DirListing& listing, std::string_view key,
                     std::string_view name) {
  return any_match(listing, key, [&](uint32_t at) {
    return same_text(listing.name(at), name);
  });
}

void dir_listing_matches(const DirListing& listing, std::string_view key,
                         std::vector<uint32_t>& matches) {
  matches.clear();
  any_match(listing, key, [&](uint32_t at) {
    matches.push_back(at);
    return false;
  });
  for (size_t i = 1; i < matches.size(); ++i)
    for (size_t j = i;
         j > 0 && listing.name(matches[j]) < listing.name(matches[j - 1]); --j)
      std::swap(matches[j], matches[j - 1]);
}
