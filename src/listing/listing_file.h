// The listing file: its creation, header, the area loop and the grand totals.
#pragma once

#include "listing/lister.h"
#include "listing/listing_writer.h"

void write_listing(Lister& lister);
void write_grand_totals(Lister& lister);
void write_header(ListingWriter& w, const char* version);
// Closes the writer; a failed write or close ends the run with its report.
void finish_or_report(Lister& lister, ListingWriter& w);
