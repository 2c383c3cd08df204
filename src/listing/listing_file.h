// The listing file: its creation and header, the area loop, the grand
// totals.
#pragma once

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "listing/listing_writer.h"
#include "progress.h"

// Creates the listing with its header, then runs both passes over every
// area the configuration keeps. The records are released at the end.
Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      FileListShared& shared, GrandTotals& totals,
                      Progress& progress);
Outcome write_grand_totals(const ListingInputs& inputs,
                           const GrandTotals& totals, Progress& progress);
void write_header(ListingWriter& w);
// The scan pass, or the writing pass, over one area.
Outcome process_area(const ListingInputs& inputs, const AreaRecord& area,
                     AreaPass& pass, FileListShared& shared,
                     GrandTotals& totals, Progress& progress, Pass which);
