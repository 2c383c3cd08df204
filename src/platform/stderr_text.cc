#include "platform/stderr_text.h"

#include <cstdint>

#include "platform/cp437.h"

std::string stderr_dos_text(std::string_view cp437, bool utf8_locale) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    auto b = static_cast<uint8_t>(ch);
    if (utf8_locale)
      out += cp437_to_utf8(b);
    else if (b < 0x20 || (b >= 0x7F && b < 0xA0))
      out += '?';
    else
      out += ch;  // what a single-byte locale makes of 0xA0-0xFF is its own
  }
  return out;
}

std::string stderr_dos_text(std::string_view cp437) {
  return stderr_dos_text(cp437, locale_is_utf8());
}

std::string stderr_host_text(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  for (size_t i = 0; i < host.size(); ++i) {
    auto b = static_cast<uint8_t>(host[i]);
    if (b < 0x20 || b == 0x7F) {
      out += '?';
    } else if (b == 0xC2 && i + 1 < host.size() &&
               static_cast<uint8_t>(host[i + 1]) >= 0x80 &&
               static_cast<uint8_t>(host[i + 1]) <= 0x9F) {
      out += '?';
      ++i;
    } else {
      out += host[i];
    }
  }
  return out;
}
