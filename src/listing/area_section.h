// The writing pass: an area's section appended to the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "listing/listing_writer.h"
#include "progress.h"

// Does nothing unless the scan pass found a new entry; adds the area's
// totals to `totals`.
Outcome write_pass(const ListingInputs& inputs, const AreaRecord& area,
                   AreaPass& pass, ListingRun& run);
// The ruled title block ahead of an area's entries, and the trailer after
// them with the area's totals and today's date.
void write_section_title(ListingWriter& w, long area_number,
                         std::string_view area_name);
void write_section_trailer(ListingWriter& w, WideCount files, WideCount bytes,
                           const RunDate& d);
// Spaces that centre an area name of `length` characters on 79 columns.
int centring_spaces(size_t length);
