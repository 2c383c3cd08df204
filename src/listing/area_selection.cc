/*
 * Parses comma-separated area numbers and ranges into AreaRange items, and tests an area number
 * against the lists so gathered.
 */
#include "listing/area_selection.h"

namespace {

// Area numbers are positions in the file-area file; past this no file of
// 1280-byte records could reach.
constexpr long kLargestAreaNumber = 999999999;

bool read_number(std::string_view& text, long& out) {
  size_t i = 0;
  long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Tested at every digit, so an overlong number is refused before the rest of it is read.
    n = n * 10 + (text[i] - '0');
    if (n > kLargestAreaNumber) return false;
    ++i;
  }
  // No digit at all means an empty item, as in "1,,2" or after the last comma of "1,".
  if (i == 0 || n < 1) return false;
  text.remove_prefix(i);
  out = n;
  return true;
}

bool in_any(const std::vector<AreaRange>& ranges, long number) {
  for (const AreaRange& r : ranges)
    if (number >= r.first && number <= r.last) return true;
  return false;
}

}  // namespace

bool add_area_list(std::string_view text, std::vector<AreaRange>& ranges) {
  // Gathered apart, so a refused text leaves `ranges` unchanged.
  std::vector<AreaRange> items;
  for (;;) {
    AreaRange r;
    if (!read_number(text, r.first)) return false;
    r.last = r.first;
    if (!text.empty() && text[0] == '-') {
      text.remove_prefix(1);
      if (!read_number(text, r.last) || r.last < r.first) return false;
    }
    items.push_back(r);
    if (text.empty()) break;
    if (text[0] != ',') return false;
    text.remove_prefix(1);
  }
  ranges.insert(ranges.end(), items.begin(), items.end());
  return true;
}

bool area_is_selected(const AreaSelection& selection, long number) {
  // Exclusion wins: with only 1-20 and excluded 5, area 5 is left out.
  if (!selection.only.empty() && !in_any(selection.only, number)) return false;
  return !in_any(selection.excluded, number);
}
