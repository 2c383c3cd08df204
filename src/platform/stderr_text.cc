#include "platform/stderr_text.h"

#include <utf8proc.h>

#include <cstdint>

#include "platform/cp437.h"

namespace {

// What a UTF-8 terminal would act on or hide instead of showing: controls,
// format characters (U+202E turns the rest of the line around) and the
// separators that break a line.
bool is_hidden(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

// The accented letters of CP437 0x80 to 0xA5 without their accents; '?'
// for the other glyphs there (æ, the currency signs).
constexpr char kLettersFrom80[] = "CueaaaaceeeiiiAAE??ooouuyOU?????aiounN";
static_assert(sizeof kLettersFrom80 - 1 == 0xA6 - 0x80);

char dos_ascii(uint8_t b) {
  if (b < 0x20 || b == 0x7F) return '?';
  if (b >= 0x80 && b < 0xA6) return kLettersFrom80[b - 0x80];
  return cp437_to_ascii(b)[0];  // the frame, the shades, the blank of 0xFF
}

}  // namespace

std::string stderr_clean_text(std::string_view bytes, bool utf8_locale) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = utf8proc_iterate(
        p + i, static_cast<utf8proc_ssize_t>(bytes.size() - i), &cp);
    if (n <= 0) {  // no UTF-8 here: one '?' for the byte
      out += '?';
      ++i;
      continue;
    }
    bool shown = cp < 0x80 ? !is_hidden(cp) : utf8_locale && !is_hidden(cp);
    if (shown)
      out += bytes.substr(i, static_cast<size_t>(n));
    else
      out += '?';
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string stderr_host_text(std::string_view host) {
  return stderr_clean_text(host, locale_is_utf8());
}

std::string stderr_dos_text(std::string_view cp437, bool utf8_locale) {
  std::string out;
  out.reserve(cp437.size());
  // The screen's glyphs: the table has none in the control ranges.
  for (char ch : cp437) {
    auto b = static_cast<uint8_t>(ch);
    if (utf8_locale)
      out += cp437_to_utf8(b);
    else
      out += dos_ascii(b);
  }
  return out;
}

std::string stderr_dos_text(std::string_view cp437) {
  return stderr_dos_text(cp437, locale_is_utf8());
}
