// The listing file: its creation and header, the area loop, the grand totals,
// and the commit that puts the whole of it in place of kova.lst.
//
// kova.lst is one output (output/output_file.h): written whole into a new
// file through one descriptor held for the run, and put in place only once
// it is complete and on the disk. Until then the old listing stands
// untouched, and a run that fails leaves it so.
#pragma once

#include <string>

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "listing/listing_writer.h"
#include "output/output_file.h"
#include "progress.h"

// The name the listing takes in its directory.
inline constexpr char kListingName[] = "kova.lst";

// The listing's output and the writer over its descriptor. A run that did
// not get to the commit takes its new file with it.
struct ListingFile {
  OutputFile output;
  ListingWriter writer;
};

// What the passes change as they go, for the whole run: what every file
// list shares, the listing written, its grand totals, and who watches.
struct ListingRun {
  FileListShared& shared;
  ListingWriter& listing;
  GrandTotals& totals;
  Progress& progress;
};

// Creates the listing with its header, then runs both passes over every
// area the configuration keeps. The records are released at the end.
Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      FileListShared& shared, GrandTotals& totals,
                      ListingFile& file, Progress& progress);
// Appends the grand totals and prepares the listing (a stream is flushed):
// the run commits it with its other outputs.
Outcome write_grand_totals(const ListingInputs& inputs,
                           const GrandTotals& totals, ListingFile& file);
void write_header(ListingWriter& w);
// The last two lines, the second without a line end.
void write_grand_total_lines(ListingWriter& w, const GrandTotals& totals);
// The scan pass, or the writing pass, over one area.
Outcome process_area(const ListingInputs& inputs, ListingRun& run,
                     const AreaRecord& area, AreaPass& pass, Pass which);
// Names the output after the inputs' listing and creates its new file;
// a stream is already open.
Outcome create_listing(const ListingInputs& inputs, ListingFile& file);
