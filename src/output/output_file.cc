#include "output/output_file.h"

#include <cerrno>

#include "platform/file_errors.h"
#include "platform/stderr_text.h"

namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Outcome unopened(const OutputFile& out, int error, bool names_directory = false,
                 const std::string& note = "") {
  Outcome o = failure_of(Failure::kUnopened, out.path, error);
  if (names_directory) o.report->directory = directory_of(out.path);
  o.report->note = note;
  return o;
}

// What an errno of the copy's way means for the old file.
std::string copy_note(int error) {
  if (error == EMLINK) return "it was given another name during the run";
  if (error == EWOULDBLOCK) return "it was held locked by another process";
  return "";
}

Outcome unwritten(const OutputFile& out, int error,
                  const std::string& note = "") {
  Outcome o = failure_of(Failure::kUnwritten, out.path, error);
  o.report->incomplete = out.damaged;
  o.report->note = note.empty() && out.copies ? copy_note(error) : note;
  return o;
}

void tell_lock_wait(void* sink) {
  const OutputFile& out = *static_cast<const OutputFile*>(sink);
  if (out.waits != nullptr && out.waits->tell != nullptr)
    out.waits->tell(out.waits->sink,
                    "kova: " + stderr_host_text(out.path) +
                        " is locked by another process; waiting for it, at "
                        "most a minute\n");
}

// The copy's way builds the new content in a temporary directory: a full
// one is that directory's fault, not the output's.
std::string new_copy_note(const std::string& directory, int error) {
  bool full = error == ENOSPC || error == EDQUOT;
  return std::string(full ? "no room for its new copy in "
                          : "cannot make its new copy in ") +
         stderr_host_text(directory);
}

// Why the copy's way was not taken, where that is worth saying: a file
// with other names is never written through.
std::string other_names_note(const OutputFile& out, int target_error) {
  if (file_error_kind(target_error) != FileErrorKind::kOtherNames) return "";
  return stderr_host_text(out.name) + " has other names";
}

bool lacks_permission(int error) {
  return file_error_kind(error) == FileErrorKind::kNoPermission;
}

// The copy's way, from the lock (taken here unless the preparing took it)
// to the fsync. The old file is only touched once everything that can be
// found out before has been.
Outcome copy_in(OutputFile& out) {
  FileReplacement& r = out.replacement;
  // Once more, just before the first byte: the file at the name now is the
  // one copied into. One moved aside keeps its bytes; one given another
  // name is not written through.
  if (int err = replacement_reserve(r)) return unwritten(out, err);
  if (int err = replacement_copy(r, out.file, out.copy_buffer.get(),
                                 kCopyBufferSize)) {
    out.damaged = true;
    return unwritten(out, err);
  }
  return {};
}

}  // namespace

OutputFile::~OutputFile() { output_abandon(*this); }

Outcome output_create(OutputFile& out) {
  FileReplacement& r = out.replacement;
  r.name = out.name;
  r.lock_wait = {tell_lock_wait, &out};
  if (int err = replacement_open_directory(out.directory, r))
    return unopened(out, err, true);
  // Found now, before any area is read, not at the commit: "web/" names
  // a directory, and a name the directory cannot hold cannot be put there.
  if (r.name.empty()) return unopened(out, EISDIR);
  if (r.name.size() > static_cast<size_t>(r.name_max))
    return unopened(out, ENAMETOOLONG, true);
  NameKind old = replacement_target_kind(r);
  if (old == NameKind::kDirectory) return unopened(out, EISDIR);
  int err = replacement_create(r, out.file);
  if (err != 0 && lacks_permission(err) && old == NameKind::kRegular) {
    std::string where;
    int aside = replacement_create_aside(r, out.file, where);
    if (file_error_kind(aside) == FileErrorKind::kOtherNames)
      return unopened(out, err, true, other_names_note(out, aside));
    if (!where.empty())
      return unwritten(out, aside, new_copy_note(where, aside));
    out.copies = aside == 0;
  }
  if (err != 0 && !out.copies) return unopened(out, err, true);
  if (!out.copies) replacement_sweep(r);
  // Taken now: a commit cannot run out of memory half-way.
  out.copy_buffer = std::make_unique<char[]>(kCopyBufferSize);
  out.state = OutputState::kCreated;
  return {};
}

Outcome output_prepare(OutputFile& out) {
  if (out.state != OutputState::kCreated) return unwritten(out, EBADF);
  if (int err = replacement_finish(out.replacement, out.file))
    return unwritten(out, err);
  if (out.copies) {
    if (int err = replacement_reserve(out.replacement))
      return unwritten(out, err);
  }
  out.state = OutputState::kPrepared;
  return {};
}

Outcome output_commit(OutputFile& out) {
  // Not prepared: there is nothing whole to put in place.
  if (out.state != OutputState::kPrepared) return unwritten(out, EBADF);
  FileReplacement& r = out.replacement;
  if (out.copies) {
    if (Outcome copied = copy_in(out); copied.failed()) return copied;
  } else if (int err = replacement_rename(r, out.file)) {
    // A sticky directory refuses the rename over another user's file; the
    // file itself may still be the run's to write.
    if (!lacks_permission(err)) return unopened(out, err);
    if (int target = replacement_open_target(r))
      return unopened(out, err, false, other_names_note(out, target));
    if (Outcome copied = copy_in(out); copied.failed()) return copied;
  }
  replacement_abandon(r, out.file);  // what is left of the new file
  out.state = OutputState::kCommitted;
  return {};
}

void output_explain(const OutputFile& out, FailureReport& report) {
  // Only room is the directory's: a size limit or an I/O error is not.
  const bool full = report.error == ENOSPC || report.error == EDQUOT;
  if (full && out.copies && !out.damaged && report.note.empty() &&
      !out.replacement.aside_directory.empty())
    report.note = new_copy_note(out.replacement.aside_directory, report.error);
}

void output_abandon(OutputFile& out) {
  replacement_abandon(out.replacement, out.file);
  if (out.state != OutputState::kCommitted) out.state = OutputState::kNone;
}
