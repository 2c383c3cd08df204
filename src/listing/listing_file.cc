#include "listing/listing_file.h"

#include "listing/area_section.h"
#include "listing/scan_pass.h"
#include "platform/files.h"
#include "product.h"

namespace {

// Deletes any old listing, checks that a new one can be created, and writes
// its header.
Outcome create_listing(const std::string& path, Progress& progress) {
  remove_file(path);
  {
    FileHandle test;
    if (int err = open_creating(path, test)) {
      progress.listing_unopened(progress.sink, path, true, err);
      return Outcome::kFailed;
    }
  }
  ListingWriter header;
  if (int err = open_truncating(path, header.file)) {
    progress.listing_unopened(progress.sink, path, true, err);
    return Outcome::kFailed;
  }
  write_header(header);
  return finish_or_report(header, path, progress);
}

}  // namespace

void write_header(ListingWriter& w) {
  listing_put(w, "\n\n");
  listing_put_repeated(w, ' ', 25);
  listing_put(w, kProductName);
  listing_put(w, " ");
  listing_put(w, kMakersNotice);
  listing_put(w, "\n");
  listing_put(w, "                          Velmor New Files listing\n");
  listing_put(w, "                              Version - ");
  listing_put(w, kProgramVersion);
  listing_put(w, "\n\n");
}

Outcome process_area(const ListingInputs& inputs, const AreaRecord& area,
                     AreaPass& pass, FileListShared& shared,
                     GrandTotals& totals, Progress& progress, Pass which) {
  if (which == Pass::kScan)
    return scan_pass(inputs, area, pass, shared, progress);
  return write_pass(inputs, area, pass, shared, totals, progress);
}

Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      FileListShared& shared, GrandTotals& totals,
                      Progress& progress) {
  if (create_listing(inputs.listing_path, progress) == Outcome::kFailed)
    return Outcome::kFailed;
  AreaPass pass;
  long count = static_cast<long>(areas.records.size());
  for (pass.current_area = 0; pass.current_area < count; ++pass.current_area) {
    if (is_excluded(inputs.config, pass.current_area + 1)) continue;
    const AreaRecord& area = areas.records[pass.current_area];
    pass.area_has_new = false;
    for (Pass which : {Pass::kScan, Pass::kWrite})
      if (process_area(inputs, area, pass, shared, totals, progress, which) ==
          Outcome::kFailed)
        return Outcome::kFailed;
  }
  release_area_table(areas);
  progress.areas_done(progress.sink);
  return Outcome::kDone;
}

Outcome write_grand_totals(const ListingInputs& inputs,
                           const GrandTotals& totals, Progress& progress) {
  ListingWriter w;
  if (int err = open_appending(inputs.listing_path, w.file)) {
    progress.listing_unopened(progress.sink, inputs.listing_path, true, err);
    return Outcome::kFailed;
  }
  listing_put(w, "                          Total files scanned : ");
  listing_put_number(w, totals.file_count);
  listing_put(w, "\n                          For a size of       : ");
  listing_put_number(w, totals.byte_count);
  listing_put(w, " octets ...");
  return finish_or_report(w, inputs.listing_path, progress);
}
