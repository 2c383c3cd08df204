// The listing: its header, the area loop, the grand totals, written through
// the listing's writer, and the same events handed to the other forms.
//
// Where the bytes go is the run's business: kova.lst is the first of the
// run's outputs, created, prepared and committed with the others. The core
// writes through a descriptor it does not own.
#pragma once

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "listing/listing_writer.h"

// Writes the header, then runs both passes over every area the
// configuration keeps. The records are released at the end.
Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      ListingRun& run);
// Appends the grand totals; the run sends what the writers hold.
void write_grand_totals(ListingRun& run);
void write_header(ListingWriter& w);
// The last two lines, the second without a line end.
void write_grand_total_lines(ListingWriter& w, const GrandTotals& totals);
// The scan pass, or the writing pass, over one area.
Outcome process_area(const ListingInputs& inputs, ListingRun& run,
                     const AreaRecord& area, AreaPass& pass, Pass which);
