// Numbers in the BBS's text: the configuration's window and exclusions, the
// pieces of a file list's dates.
#pragma once

#include <cstddef>
#include <cstdint>

// A decimal number as a C string-to-integer conversion reads it: leading
// white space, an optional sign, digits to the first non-digit (none: 0),
// in 16-bit signed arithmetic.
inline int16_t read_int16(const char* text, size_t n) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
  };
  size_t i = 0;
  while (i < n && is_space(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;  // wraps as 16-bit arithmetic does
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u +
                                  static_cast<unsigned>(text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}
