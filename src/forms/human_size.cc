/*
 * Writes a byte count as a short size with three significant digits and a decimal unit, such as
 * 1.23 MB; below 1000 the count is exact. The number of digits picks both the rounding scale and
 * the unit, so it must be corrected when rounding carries.
 */
#include "forms/human_size.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "forms/form_writer.h"

namespace {

constexpr std::string_view kUnits[] = {" B",  " kB", " MB", " GB", " TB", " PB",
                                       " EB", " ZB", " YB", " RB", " QB"};
constexpr int kLastUnit = 10;

// `n` must not be negative: the cast would make it a huge count.
int digits_of(WideCount n) {
  if (n > static_cast<WideCount>(UINT64_MAX))
    return static_cast<int>(wide_digits(n).text().size());
  return digit_count(static_cast<uint64_t>(n));
}

}  // namespace

char* put_human_size(char* p, WideCount bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes < 1000) {
    p = put_digits(p, static_cast<uint64_t>(bytes));
    return put_literal(p, " B");
  }
  int digits = digits_of(bytes);
  int first3;
  if (bytes <= INT64_MAX / 2) {
    // Within 62 bits, as nearly every size is, without 128-bit arithmetic.
    int64_t scale = 1;
    // Leaves three digits after the division: 1234567 has 7 digits, so scale is 10000 and first3
    // is 123. Adding half the scale rounds halves up.
    for (int i = 3; i < digits; ++i) scale *= 10;
    first3 =
        static_cast<int>((static_cast<int64_t>(bytes) + scale / 2) / scale);
  } else {
    WideCount scale = 1;
    for (int i = 3; i < digits; ++i) scale *= 10;
    first3 = static_cast<int>((bytes + scale / 2) / scale);
  }
  if (first3 == 1000) {  // 999.5 kB and up round to 1.00 MB
    first3 = 100;
    ++digits;
  }
  const char d[3] = {static_cast<char>('0' + first3 / 100),
                     static_cast<char>('0' + first3 / 10 % 10),
                     static_cast<char>('0' + first3 % 10)};
  int unit = (digits - 1) / 3;
  if (unit > kLastUnit) {  // past the last unit: its count, to three digits
    p = put_bytes(p, {d, 3});
    // 1234 QB has 34 digits and comes out as 1230 QB.
    for (int i = 33; i < digits; ++i) *p++ = '0';
    return put_bytes(p, kUnits[kLastUnit]);
  }
  // For 1234567 unit is 2 and point is 1, giving 1.23 MB; with point at 3 no dot is written.
  const int point = digits - unit * 3;  // 1 to 3 digits before the point
  p = put_bytes(p, {d, static_cast<size_t>(point)});
  if (point < 3) {
    *p++ = '.';
    p = put_bytes(p, {d + point, static_cast<size_t>(3 - point)});
  }
  return put_bytes(p, kUnits[unit]);
}

std::string human_size(WideCount bytes) {
  char text[kHumanSizeMost];
  return std::string(text,
                     static_cast<size_t>(put_human_size(text, bytes) - text));
}
