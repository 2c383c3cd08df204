#include "listing/listing_file.h"

#include "listing/area_section.h"
#include "listing/listing_forms.h"
#include "listing/scan_pass.h"
#include "listing/since_last.h"
#include "platform/file_errors.h"
#include "product.h"

namespace {

Outcome unwritten(const std::string& path, int error) {
  return failure_of(Failure::kUnwritten, path, error);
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

void write_grand_total_lines(ListingWriter& w, const GrandTotals& totals) {
  listing_put(w, "                          Total files scanned : ");
  listing_put_number(w, totals.file_count);
  listing_put(w, "\n                          For a size of       : ");
  listing_put_number(w, totals.byte_count);
  listing_put(w, " octets ...");
}

Outcome process_area(const ListingInputs& inputs, ListingRun& run,
                     const AreaRecord& area, AreaPass& pass, Pass which) {
  if (which == Pass::kScan)
    return scan_pass(area, pass, run.shared, run.progress);
  if (Outcome written = write_pass(inputs, area, pass, run); written.failed())
    return written;
  // Every output goes out in blocks, each when its buffer fills: a full
  // disk is told at the area whose bytes filled the block that met it,
  // kova.lst's first, then the other forms' in order.
  if (run.listing.error != 0)
    return unwritten(inputs.listing_path, run.listing.error);
  if (run.forms != nullptr) return forms_write_failure(*run.forms);
  return {};
}

namespace {

// The window of area `index` (number less one), before its passes.
void start_area(const ListingInputs& inputs, long index, AreaPass& pass) {
  pass.area_has_new = false;
  pass.list_read = false;
  pass.count_goes_on = false;
  pass.list_cut_short = false;
  pass.list_error = 0;
  pass.window = inputs.new_dates;
  pass.known = nullptr;
  pass.record_keys = !inputs.windows.empty();
  if (!pass.record_keys) return;
  const AreaWindow& w = inputs.windows[static_cast<size_t>(index)];
  pass.window = w.dates;
  pass.known = w.known;
  pass.from_today = make_new_date_window(inputs.run_date, 0);
  pass.listed.clear();
}

// Why an area's list was not read, for the forms that say so.
std::string not_read_reason(const AreaPass& pass, const AreaRecord& area) {
  if (area.file_list_path.empty()) return "its record names no file list";
  return english_reason(pass.list_error);
}

}  // namespace

Outcome write_listing(const ListingInputs& inputs, AreaTable& areas,
                      ListingRun& run) {
  write_header(run.listing);
  if (run.forms != nullptr) forms_header(*run.forms, inputs);
  if (int err = listing_flush(run.listing))
    return unwritten(inputs.listing_path, err);
  AreaPass pass;
  long count = static_cast<long>(areas.records.size());
  for (pass.current_area = 0; pass.current_area < count; ++pass.current_area) {
    if (is_excluded(inputs.config, pass.current_area + 1) ||
        !area_is_selected(inputs.areas, pass.current_area + 1))
      continue;
    const AreaRecord& area =
        areas.records[static_cast<size_t>(pass.current_area)];
    start_area(inputs, pass.current_area, pass);
    for (Pass which : {Pass::kScan, Pass::kWrite})
      if (Outcome done = process_area(inputs, run, area, pass, which);
          done.failed())
        return done;
    if (run.forms != nullptr && area.skip_flag == 0 && !pass.list_read)
      forms_area_not_read(*run.forms, pass.current_area + 1, area,
                          not_read_reason(pass, area));
    // An area passed over, or read only in part, keeps its mark, so that
    // its news come when it is next read whole.
    if (run.next_marks != nullptr && pass.list_read && !pass.list_cut_short) {
      const AreaWindow& w =
          inputs.windows[static_cast<size_t>(pass.current_area)];
      run.next_marks->marks[pass.current_area + 1] =
          next_mark(inputs.run_date, w.since_mark ? w.mark : nullptr,
                    std::move(pass.listed));
    }
  }
  // What the last areas left in the buffer goes out while their box still
  // stands, so that a full disk they meet is told as theirs.
  if (int err = listing_flush(run.listing))
    return unwritten(inputs.listing_path, err);
  release_area_table(areas);
  run.progress.areas_done(run.progress.sink);
  return {};
}

void write_grand_totals(ListingRun& run) {
  write_grand_total_lines(run.listing, run.totals);
  if (run.forms != nullptr)
    forms_grand_totals(*run.forms, run.totals.file_count,
                       run.totals.byte_count);
}
