// The listing file: its creation and header, the area loop, the grand totals,
// and the rename that puts the whole of it in place.
//
// The listing is written into a new file beside kova.lst, through one
// descriptor held for the run, and renamed over kova.lst only once it is
// whole and on the disk: until then the old listing stands untouched, and a
// run that fails leaves it so. Whatever stands at kova.lst is replaced, never
// followed.
#pragma once

#include <string>

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "listing/listing_writer.h"
#include "progress.h"

// The name the listing takes in its directory.
inline constexpr char kListingName[] = "kova.lst";

struct ListingFile {
  FileHandle directory;   // where kova.lst goes, held open
  std::string temp_name;  // the new file in it; empty once renamed
  bool in_place = false;  // kova.lst itself is written (no new file allowed)
  ListingWriter writer;
  ListingFile() = default;
  ListingFile(const ListingFile&) = delete;
  ListingFile& operator=(const ListingFile&) = delete;
  // A run that did not get to the rename takes its new file with it.
  ~ListingFile();
};

// Creates the listing with its header, then runs both passes over every
// area the configuration keeps. The records are released at the end.
Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      FileListShared& shared, GrandTotals& totals,
                      ListingFile& file, Progress& progress);
// Appends the grand totals, flushes the listing to the disk and puts it in
// place of kova.lst.
Outcome write_grand_totals(const ListingInputs& inputs,
                           const GrandTotals& totals, ListingFile& file,
                           Progress& progress);
void write_header(ListingWriter& w);
// The scan pass, or the writing pass, over one area.
Outcome process_area(const ListingInputs& inputs, const AreaRecord& area,
                     AreaPass& pass, FileListShared& shared,
                     GrandTotals& totals, ListingWriter& listing,
                     Progress& progress, Pass which);
// Checks what stands at kova.lst and creates the new file beside it.
Outcome create_listing(const ListingInputs& inputs, ListingFile& file,
                       Progress& progress);
