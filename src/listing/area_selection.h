// The areas the command line asks for: --only and --exclude lists of area
// numbers and ranges. They narrow what the configuration keeps, never widen
// it.
#pragma once

#include <string_view>
#include <vector>

struct AreaRange {
  long first = 0;
  long last = 0;
};

struct AreaSelection {
  std::vector<AreaRange> only;  // empty: --only not given
  std::vector<AreaRange> excluded;
};

// Adds a list such as "1-20,33,300-310" to `ranges`. False when the text is
// not such a list: an empty item, a number below 1 or too large, a range
// whose end comes before its start.
bool add_area_list(std::string_view text, std::vector<AreaRange>& ranges);
// Whether area `number` (1-based) is listed: in --only when it was given,
// and in no --exclude.
bool area_is_selected(const AreaSelection& selection, long number);
