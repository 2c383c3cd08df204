#include "listing/listing_file.h"

#include "listing/area_section.h"
#include "listing/scan_pass.h"
#include "product.h"

namespace {

Outcome unwritten(Progress& progress, const std::string& path, int error) {
  progress.listing_unwritten(progress.sink, path, error);
  return Outcome::kFailed;
}

}  // namespace

Outcome create_listing(const ListingInputs& inputs, ListingFile& file,
                       Progress& progress) {
  file.path = inputs.listing_path;
  file.directory = inputs.listing_directory;
  file.name = kListingName;
  return output_create(file, progress);
}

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
                     GrandTotals& totals, ListingWriter& listing,
                     Progress& progress, Pass which) {
  if (which == Pass::kScan)
    return scan_pass(inputs, area, pass, shared, progress);
  if (write_pass(inputs, area, pass, shared, totals, listing, progress) ==
      Outcome::kFailed)
    return Outcome::kFailed;
  // Each section goes out whole, so that a full disk is told at the area
  // that met it.
  if (int err = listing_flush(listing))
    return unwritten(progress, inputs.listing_path, err);
  return Outcome::kDone;
}

Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      FileListShared& shared, GrandTotals& totals,
                      ListingFile& file, Progress& progress) {
  if (create_listing(inputs, file, progress) == Outcome::kFailed)
    return Outcome::kFailed;
  shared.listing = identity_of(file.writer.file);
  write_header(file.writer);
  if (int err = listing_flush(file.writer))
    return unwritten(progress, inputs.listing_path, err);
  AreaPass pass;
  long count = static_cast<long>(areas.records.size());
  for (pass.current_area = 0; pass.current_area < count; ++pass.current_area) {
    if (is_excluded(inputs.config, pass.current_area + 1)) continue;
    const AreaRecord& area = areas.records[pass.current_area];
    pass.area_has_new = false;
    for (Pass which : {Pass::kScan, Pass::kWrite})
      if (process_area(inputs, area, pass, shared, totals, file.writer,
                       progress, which) == Outcome::kFailed)
        return Outcome::kFailed;
  }
  release_area_table(areas);
  progress.areas_done(progress.sink);
  return Outcome::kDone;
}

Outcome write_grand_totals(const ListingInputs&, const GrandTotals& totals,
                           ListingFile& file, Progress& progress) {
  ListingWriter& w = file.writer;
  listing_put(w, "                          Total files scanned : ");
  listing_put_number(w, totals.file_count);
  listing_put(w, "\n                          For a size of       : ");
  listing_put_number(w, totals.byte_count);
  listing_put(w, " octets ...");
  if (output_prepare(file, progress) == Outcome::kFailed)
    return Outcome::kFailed;
  return output_commit(file, progress);
}
