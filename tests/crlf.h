// LF to CR LF, as the listing writes line ends: the one copy the tests and
// the fuzz targets share.
#pragma once

#include <string>

inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
