/*
 * Folds names to keys of CP437 bytes, so that two spellings match when their keys are equal. Both
 * routes end in one 256-entry table built at compile time. Raw CP437 goes through it byte for
 * byte; UTF-8 is first composed, then each code point is turned back into its CP437 byte by binary
 * search. Only the UTF-8 route can fail.
 */
#include "platform/dos_name.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/cp437.h"

namespace {

// clang-format off
constexpr std::array<std::pair<uint8_t, uint8_t>, 34> kCasePairs = {{
    {'a', 'A'}, {'b', 'B'}, {'c', 'C'}, {'d', 'D'}, {'e', 'E'}, {'f', 'F'},
    {'g', 'G'}, {'h', 'H'}, {'i', 'I'}, {'j', 'J'}, {'k', 'K'}, {'l', 'L'},
    {'m', 'M'}, {'n', 'N'}, {'o', 'O'}, {'p', 'P'}, {'q', 'Q'}, {'r', 'R'},
    {'s', 'S'}, {'t', 'T'}, {'u', 'U'}, {'v', 'V'}, {'w', 'W'}, {'x', 'X'},
    {'y', 'Y'}, {'z', 'Z'},
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};
// clang-format on

constexpr DosNameFold make_fold_table() {
  DosNameFold t{};
  for (int b = 0; b < 256; ++b) t.to[b] = static_cast<uint8_t>(b);
  // Capitals keep mapping to themselves, so folding a key again changes nothing: 0x81 gives 0x9A,
  // and 0x9A stays.
  for (auto [small, capital] : kCasePairs) t.to[small] = capital;
  return t;
}

// The code point of each CP437 byte from 0x80 up, sorted by code point for
// the way back. The screen's table shows 0xFF as a blank; it is NBSP.
struct Cp437Upper {
  std::array<std::pair<int32_t, uint8_t>, 128> by_code_point;
};

Cp437Upper make_cp437_upper() {
  Cp437Upper t;
  for (int b = 0x80; b < 0x100; ++b) {
    const char* glyph = cp437_to_utf8(static_cast<uint8_t>(b));
    utf8proc_int32_t cp = 0xA0;
    if (b != 0xFF)
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(glyph), -1,
                       &cp);
    t.by_code_point[static_cast<size_t>(b - 0x80)] = {cp,
                                                      static_cast<uint8_t>(b)};
  }
  std::sort(t.by_code_point.begin(), t.by_code_point.end());
  return t;
}

// The CP437 byte of code point `cp`, or -1.
int cp437_byte_of(int32_t cp) {
  // Built on the first call and only read afterwards.
  static const Cp437Upper upper = make_cp437_upper();
  if (cp >= 0 && cp < 0x80) return cp;
  const auto& v = upper.by_code_point;
  // Byte 0 puts the probe at or before any entry with this code point: {0xE9, 0} lands on {0xE9,
  // 0x82}, so é gives 0x82.
  auto it =
      std::lower_bound(v.begin(), v.end(), std::pair<int32_t, uint8_t>{cp, 0});
  return it != v.end() && it->first == cp ? it->second : -1;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

// The header's extern declaration gives this external linkage; without it a constexpr would be
// local to this file.
constexpr DosNameFold kDosNameFold = make_fold_table();

std::string dos_name_key(std::string_view cp437) {
  std::string key;
  append_dos_name_key(cp437, key);
  return key;
}

void append_dos_name_key(std::string_view cp437, std::string& key) {
  // Folding starts here, so what `key` already held is left alone.
  const size_t at = key.size();
  key.append(cp437);
  for (size_t i = at; i < key.size(); ++i)
    key[i] = static_cast<char>(kDosNameFold.to[static_cast<uint8_t>(key[i])]);
}

bool utf8_name_key(std::string_view host_name, std::string& key) {
  // utf8proc_map allocates this with malloc, hence FreeDeleter. Composing lets "e" plus U+0301
  // become U+00E9, which CP437 has.
  utf8proc_uint8_t* composed = nullptr;
  utf8proc_ssize_t n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(host_name.data()),
      static_cast<utf8proc_ssize_t>(host_name.size()), &composed,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) return false;  // not UTF-8
  std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(composed);
  key.clear();
  for (utf8proc_ssize_t i = 0; i < n;) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t len = utf8proc_iterate(composed + i, n - i, &cp);
    int b = len > 0 ? cp437_byte_of(cp) : -1;
    // `key` then holds the characters folded so far, so callers must not use it after false.
    if (b < 0) return false;
    key += static_cast<char>(kDosNameFold.to[b]);
    i += len;
  }
  return true;
}
