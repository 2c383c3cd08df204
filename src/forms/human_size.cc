#include "forms/human_size.h"

#include <cstdint>

namespace {

constexpr const char* kUnits[] = {"B",  "kB", "MB", "GB", "TB", "PB",
                                  "EB", "ZB", "YB", "RB", "QB"};
constexpr int kLastUnit = 10;

}  // namespace

std::string human_size(WideCount bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes < 1000) return std::string(wide_digits(bytes).text()) + " B";
  int digits = static_cast<int>(wide_digits(bytes).text().size());
  WideCount scale = 1;
  for (int i = 3; i < digits; ++i) scale *= 10;
  // Within 62 bits, as nearly every size is, without 128-bit division.
  WideCount first3 =
      bytes <= INT64_MAX / 2
          ? (static_cast<int64_t>(bytes) + static_cast<int64_t>(scale) / 2) /
                static_cast<int64_t>(scale)
          : (bytes + scale / 2) / scale;
  if (first3 == 1000) {  // 999.5 kB and up round to 1.00 MB
    first3 = 100;
    ++digits;
  }
  int unit = (digits - 1) / 3;
  std::string d(wide_digits(first3).text());
  if (unit > kLastUnit)  // past the last unit: its count, to three digits
    return d + std::string(static_cast<size_t>(digits - 33), '0') + " " +
           kUnits[kLastUnit];
  int point = digits - unit * 3;  // 1 to 3 digits before the point
  const auto at = static_cast<size_t>(point);
  std::string text = d.substr(0, at);
  if (at < d.size()) text += "." + d.substr(at);
  return text + " " + kUnits[unit];
}
