#include "listing/listing_file.h"

#include <cerrno>
#include <random>

#include "listing/area_section.h"
#include "listing/scan_pass.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "product.h"

namespace {

constexpr int kNameTries = 64;

std::string directory_of(const std::string& listing_path) {
  size_t slash = listing_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : listing_path.substr(0, slash);
}

// A dot-name: a BBS's file listing offers no such file to its callers. Not
// guessable, so that no one can hold the name ready for the run.
std::string new_temp_name() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = std::string(".") + kListingName + ".";
  for (int i = 0; i < 10; ++i)
    name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

Outcome unopened(Progress& progress, const std::string& path, int error,
                 const std::string& directory = "") {
  ListingProblem problem;
  problem.path = path;
  problem.error = error;
  problem.directory = directory;
  progress.listing_unopened(progress.sink, problem);
  return Outcome::kFailed;
}

Outcome unwritten(Progress& progress, const std::string& path, int error) {
  progress.listing_unwritten(progress.sink, path, error);
  return Outcome::kFailed;
}

bool lacks_permission(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

ListingFile::~ListingFile() {
  if (temp_name.empty() || !directory.is_open()) return;
  close_file(writer.file);
  remove_at(directory, temp_name);
  signals_keep();
}

Outcome create_listing(const ListingInputs& inputs, ListingFile& file,
                       Progress& progress) {
  const std::string& listing_path = inputs.listing_path;
  const std::string dir = directory_of(listing_path);
  if (int err = open_directory(inputs.listing_directory, file.directory))
    return unopened(progress, listing_path, err, dir);
  if (kind_at(file.directory, kListingName) == NameKind::kDirectory)
    return unopened(progress, listing_path, EISDIR);
  int err = EEXIST;
  for (int i = 0; i < kNameTries && err == EEXIST; ++i) {
    std::string name = new_temp_name();
    // Named before it exists: a signal in between removes nothing else.
    signals_remove_on_death(file.directory.fd, name.c_str());
    err = create_new_at(file.directory, name, file.writer.file);
    if (err == 0) {
      file.temp_name = name;
      return Outcome::kDone;
    }
    signals_keep();
  }
  // A directory the sysop may not create files in, with a kova.lst made
  // writable for the run: it is written in place, as the only way there is.
  if (lacks_permission(err) &&
      kind_at(file.directory, kListingName) == NameKind::kRegular &&
      open_truncating_at(file.directory, kListingName, file.writer.file) == 0) {
    file.in_place = true;
    return Outcome::kDone;
  }
  return unopened(progress, listing_path, err, dir);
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

Outcome write_grand_totals(const ListingInputs& inputs,
                           const GrandTotals& totals, ListingFile& file,
                           Progress& progress) {
  ListingWriter& w = file.writer;
  listing_put(w, "                          Total files scanned : ");
  listing_put_number(w, totals.file_count);
  listing_put(w, "\n                          For a size of       : ");
  listing_put_number(w, totals.byte_count);
  listing_put(w, " octets ...");
  int err = listing_flush(w);
  if (err == 0) err = sync_file(w.file);
  int closed = close_file(w.file);
  if (err == 0) err = closed;
  if (err != 0) return unwritten(progress, inputs.listing_path, err);
  if (file.in_place) return Outcome::kDone;
  if (int err = rename_at(file.directory, file.temp_name, kListingName))
    return unopened(progress, inputs.listing_path, err);
  signals_keep();
  file.temp_name.clear();
  return Outcome::kDone;
}
