#include "listing/listing_file.h"

#include "console/status_screen.h"
#include "listing/file_list.h"

void write_header(ListingWriter& w, const char* version) {
  listing_put(w, "\n\n");
  listing_put_repeated(w, ' ', 25);
  listing_put(w, kProductName);
  listing_put(w, " ");
  listing_put(w, kMakersNotice);
  listing_put(w, "\n");
  listing_put(w, "                          Velmor New Files listing\n");
  listing_put(w, "                              Version - ");
  listing_put(w, version);
  listing_put(w, "\n\n");
}

void finish_or_report(Lister& lister, ListingWriter& w) {
  if (!listing_finish(w))
    report_write_error(*lister.screen, lister.listing_path);
}

void write_listing(Lister& lister) {
  StatusScreen& screen = *lister.screen;
  remove_file(lister.listing_path);
  {
    FileHandle test;
    if (int err = open_creating(lister.listing_path, test))
      report_open_error(screen, lister.listing_path, true, err);
  }
  ListingWriter header;
  if (int err = open_truncating(lister.listing_path, header.file))
    report_open_error(screen, lister.listing_path, true, err);
  write_header(header, lister.program_version);
  finish_or_report(lister, header);

  long count = static_cast<long>(lister.areas.records.size());
  for (lister.current_area = 0; lister.current_area < count;
       ++lister.current_area) {
    if (is_excluded(lister.config, lister.current_area + 1)) continue;
    lister.area_has_new = false;
    process_area(lister, Pass::kScan);
    process_area(lister, Pass::kWrite);
  }

  release_area_table(lister.areas);
  console_close(*screen.console);
  lister.area_number_text.clear();
  lister.area_number_text.shrink_to_fit();
  clear_screen(*screen.console);
}

void write_grand_totals(Lister& lister) {
  ListingWriter w;
  if (int err = open_appending(lister.listing_path, w.file))
    report_open_error(*lister.screen, lister.listing_path, true, err);
  listing_put(w, "                          Total files scanned : ");
  listing_put_number(w, lister.totals.file_count);
  listing_put(w, "\n                          For a size of       : ");
  listing_put_number(w, lister.totals.byte_count);
  listing_put(w, " octets ...");
  finish_or_report(lister, w);
}
