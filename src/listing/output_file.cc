/*
 * Puts a finished listing in place of an old file in three steps: create opens the directory and a
 * new file, prepare sends out the buffer and finishes that file, and commit renames it over the
 * old one or copies its bytes in. The state kept in each output enforces this order, since prepare
 * and commit fail on one that has not reached the step before. Failures met on the way are told
 * through Progress here, so callers get only done or failed.
 */
#include "listing/output_file.h"

#include <cerrno>

#include "platform/file_errors.h"
#include "platform/signals.h"
#include "platform/stderr_text.h"

namespace {

// "kova.lst" gives ".", "/kova.lst" gives "/" and "/a/kova.lst" gives "/a"; without the root case
// the result would be empty.
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Outcome unopened(OutputFile& out, Progress& progress, int error,
                 bool names_directory = false, const std::string& note = "") {
  ListingProblem problem;
  problem.path = out.path;
  problem.error = error;
  if (names_directory) problem.directory = directory_of(out.path);
  problem.note = note;
  progress.listing_unopened(progress.sink, problem);
  return Outcome::kFailed;
}

Outcome unwritten(OutputFile& out, Progress& progress, int error) {
  progress.listing_unwritten(progress.sink, out.path, error);
  return Outcome::kFailed;
}

bool lacks_permission(int error) {
  return file_error_kind(error) == FileErrorKind::kNoPermission;
}

// The copy's way, from the lock (taken here unless the preparing took it)
// to the fsync. The old file is only touched once everything that can be
// found out before has been.
Outcome copy_in(OutputFile& out, Progress& progress, bool reserve) {
  FileReplacement& r = out.replacement;
  if (reserve) {
    if (int err = replacement_reserve(r)) return unwritten(out, progress, err);
  }
  if (int err = replacement_copy(r, out.writer.file, out.writer.buf.get(),
                                 kListingBufferSize)) {
    // Set only once the copy itself has failed: a failed reserve returns earlier, with the old
    // file's content untouched.
    out.damaged = true;
    progress.listing_unwritten(progress.sink, out.path, err);
    progress.listing_incomplete(progress.sink, out.path);
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

Outcome commit_one(OutputFile& out, Progress& progress) {
  if (out.state != OutputState::kPrepared) return Outcome::kFailed;
  FileReplacement& r = out.replacement;
  if (out.copies) {
    if (copy_in(out, progress, false) == Outcome::kFailed)
      return Outcome::kFailed;
  } else if (int err = replacement_rename(r, out.writer.file)) {
    // A sticky directory refuses the rename over another user's file; the
    // file itself may still be the run's to write.
    if (!lacks_permission(err) || replacement_open_target(r) != 0)
      return unopened(out, progress, err);
    // Reserves here because output_prepare did so only for outputs already marked as copies.
    if (copy_in(out, progress, true) == Outcome::kFailed)
      return Outcome::kFailed;
  }
  replacement_abandon(r, out.writer.file);  // what is left of the new file
  out.state = OutputState::kCommitted;
  return Outcome::kDone;
}

}  // namespace

OutputFile::~OutputFile() { output_abandon(*this); }

Outcome output_create(OutputFile& out, Progress& progress) {
  FileReplacement& r = out.replacement;
  r.name = out.name;
  if (int err = replacement_open_directory(out.directory, r))
    return unopened(out, progress, err, true);
  NameKind old = replacement_target_kind(r);
  // EISDIR is supplied here, before any new file is made.
  if (old == NameKind::kDirectory) return unopened(out, progress, EISDIR);
  int err = replacement_create(r, out.writer.file);
  // A directory that refuses new files may still hold a regular file the run can write, so the new
  // one is made aside and copied in later.
  if (err != 0 && lacks_permission(err) && old == NameKind::kRegular) {
    int aside = replacement_create_aside(r, out.writer.file);
    if (aside == EMLINK)
      return unopened(out, progress, err, true,
                      stderr_host_text(out.name) + " has other names");
    out.copies = aside == 0;
  }
  // When the aside attempt fails too, the first error is the one told.
  if (err != 0 && !out.copies) return unopened(out, progress, err, true);
  if (!out.copies) replacement_sweep(r);
  out.state = OutputState::kCreated;
  return Outcome::kDone;
}

Outcome output_prepare(OutputFile& out, Progress& progress) {
  if (out.state != OutputState::kCreated) return Outcome::kFailed;
  // Also brings up a write that failed in an earlier block, as the writer keeps its first error.
  if (int err = listing_flush(out.writer)) return unwritten(out, progress, err);
  if (int err = replacement_finish(out.replacement, out.writer.file))
    return unwritten(out, progress, err);
  if (out.copies) {
    if (int err = replacement_reserve(out.replacement))
      return unwritten(out, progress, err);
  }
  out.state = OutputState::kPrepared;
  return Outcome::kDone;
}

Outcome output_commit(OutputFile& out, Progress& progress) {
  OutputFile* one[] = {&out};
  return output_commit_all(one, 1, progress) == 1 ? Outcome::kDone
                                                  : Outcome::kFailed;
}

size_t output_commit_all(OutputFile* const* outs, size_t count,
                         Progress& progress) {
  signals_hold();
  size_t done = 0;
  // Stops at the first failure: if the second of three fails, the result is 1, the first stays
  // replaced and the third is not tried.
  while (done < count && commit_one(*outs[done], progress) == Outcome::kDone)
    ++done;
  output_tell_on_stop(outs, count);
  signals_release();
  return done;
}

void output_abandon(OutputFile& out) {
  replacement_abandon(out.replacement, out.writer.file);
  // A committed output keeps its state, so a later stop note still calls it complete.
  if (out.state != OutputState::kCommitted) out.state = OutputState::kNone;
}

void output_tell_on_stop(const OutputFile* const* outs, size_t count) {
  std::string note;
  for (size_t i = 0; i < count; ++i) {
    const OutputFile& out = *outs[i];
    note += "; " + stderr_host_text(out.path);
    // Tested before the state, because a failed copy leaves the output at kPrepared, which would
    // read as untouched.
    if (out.damaged)
      note += " may be incomplete";
    else if (out.state == OutputState::kCommitted)
      note += " is complete";
    else
      note += " is as it was";
  }
  signals_set_stop_note(note + "\n");
}
