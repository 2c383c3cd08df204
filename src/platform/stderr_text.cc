#include "platform/stderr_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace {

bool in(uint32_t v, uint32_t low, uint32_t high) {
  return v >= low && v <= high;
}

// The length of the well-formed UTF-8 sequence at s[i] (no overlong form,
// no surrogate, nothing past U+10FFFF), or 0; `cp` gets its code point.
size_t utf8_sequence(std::string_view s, size_t i, uint32_t& cp) {
  auto at = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  uint8_t b = at(0);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t n = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (in(b, 0xC2, 0xDF)) {
    n = 2;
  } else if (in(b, 0xE0, 0xEF)) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (in(b, 0xF0, 0xF4)) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size() || !in(at(1), low, high)) return 0;
  cp = b & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) {
    if (k > 1 && !in(at(k), 0x80, 0xBF)) return 0;
    cp = (cp << 6) | (at(k) & 0x3F);
  }
  return n;
}

bool is_control(uint32_t cp) { return cp < 0x20 || in(cp, 0x7F, 0x9F); }

}  // namespace

std::string stderr_clean_text(std::string_view bytes, bool utf8_locale) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (!utf8_locale) {
      out += is_control(b) ? '?' : bytes[i];
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t n = utf8_sequence(bytes, i, cp);
    if (n == 0 || is_control(cp)) {
      out += '?';
      i += n == 0 ? 1 : n;
    } else {
      out += bytes.substr(i, n);
      i += n;
    }
  }
  return out;
}

std::string stderr_host_text(std::string_view host) {
  return stderr_clean_text(host, locale_is_utf8());
}

std::string stderr_dos_text(std::string_view cp437, bool utf8_locale) {
  if (!utf8_locale) return stderr_clean_text(cp437, false);
  std::string out;
  out.reserve(cp437.size());
  // The screen's glyphs: the table has none in the control ranges.
  for (char ch : cp437) out += cp437_to_utf8(static_cast<uint8_t>(ch));
  return out;
}

std::string stderr_dos_text(std::string_view cp437) {
  return stderr_dos_text(cp437, locale_is_utf8());
}
