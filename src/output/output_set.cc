#include "output/output_set.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "output/output_place.h"
#include "platform/signals.h"
#include "platform/stderr_text.h"

namespace {

struct ReaderWait {
  const OutputWaits* waits;
  const std::string* path;
};

void tell_reader_wait(void* sink) {
  const ReaderWait& w = *static_cast<const ReaderWait*>(sink);
  if (w.waits->tell != nullptr)
    w.waits->tell(w.waits->sink, "kova: waiting for a reader of " +
                                     stderr_host_text(*w.path) + "\n");
}

int open_place(const OutputSet& set, const SetOutput& o, FileHandle& out) {
  const OutputRequest& r = o.request;
  if (r.place.kind == OutputKind::kStdout) return open_stdout(out);
  if (r.place.descriptor >= 0) return open_descriptor(r.place, out);
  ReaderWait wait{&set.waits, &o.file.path};
  return open_stream(r.path, out, WaitHook{tell_reader_wait, &wait});
}

// The files among the outputs, in order: streams have nothing to commit.
std::vector<OutputFile*> files_of(OutputSet& set) {
  std::vector<OutputFile*> files;
  for (auto& out : set.outputs)
    if (!out->is_stream()) files.push_back(&out->file);
  return files;
}

// What is true of a file not (or not yet) committed.
const char* untouched(const OutputFile& file) {
  return file.existed ? " is as it was" : " was not written";
}

// What a signal that ends the run says of the outputs from now on: each
// file with "is as it was" (or "was not written", where there was none) or,
// once committed, "is complete"; a stream not yet opened "was not written".
// Called with the signals held, or before anything was created.
void tell_on_stop(OutputSet& set) {
  std::string note;
  for (const auto& out : set.outputs) {
    const OutputFile& file = out->file;
    if (out->is_stream()) {
      if (!out->stream.is_open())
        note += "; " + stderr_host_text(file.path) + " was not written";
      continue;
    }
    note += "; " + stderr_host_text(file.path);
    if (file.damaged)
      note += " may be incomplete";
    else if (file.state == OutputState::kCommitted)
      note += " is complete";
    else
      note += untouched(file);
  }
  signals_set_stop_note(note + "\n");
}

std::string names(const std::vector<OutputFile*>& files, size_t from,
                  size_t to) {
  std::string t;
  for (size_t i = from; i < to; ++i) {
    if (i > from) t += i + 1 == to ? " and " : ", ";
    t += stderr_host_text(files[i]->path);
  }
  return t;
}

}  // namespace

bool writes_stdout(const std::vector<OutputRequest>& requests) {
  for (const OutputRequest& r : requests)
    if (r.place.kind == OutputKind::kStdout || r.place.on_the_terminal)
      return true;
  return false;
}

void outputs_place(OutputSet& set, const std::vector<OutputRequest>& requests) {
  for (const OutputRequest& r : requests) {
    auto out = std::make_unique<SetOutput>();
    out->request = r;
    out->file.path = r.shown;
    out->file.directory = r.place.directory;
    out->file.name = r.place.name;
    out->file.existed = r.place.exists;
    out->file.waits = &set.waits;
    set.outputs.push_back(std::move(out));
  }
  tell_on_stop(set);
}

Outcome outputs_open(OutputSet& set) {
  for (auto& out : set.outputs) {
    if (!out->is_stream()) {
      if (Outcome created = output_create(out->file); created.failed())
        return created;
    } else if (int err = open_place(set, *out, out->stream)) {
      return failure_of(Failure::kUnopened, out->file.path, err);
    } else {
      tell_on_stop(set);
    }
    // A terminal that the configuration is typed on loses nothing to the
    // listing; a FIFO or a file behind a descriptor would.
    if (!out->request.place.device)
      out->written = identity_of(output_handle(*out));
    if (!out->is_stream())
      out->named = replacement_target_identity(out->file.replacement);
  }
  return {};
}

const FileHandle& output_handle(const SetOutput& out) {
  return out.is_stream() ? out.stream : out.file.file;
}

const SetOutput* output_that_is(const OutputSet& set, const FileIdentity& input,
                                const SetOutput* exempt) {
  if (!input.known) return nullptr;
  for (const auto& out : set.outputs)
    if (out.get() != exempt && (out->named == input || out->written == input))
      return out.get();
  return nullptr;
}

Outcome output_is_input(const SetOutput& out, const std::string& what) {
  return refusal("kova: " + stderr_host_text(output_described(out.request)) +
                 " is " + what + "\n");
}

Outcome refuse_output_as_list(const void* set, const FileIdentity& list,
                              long area_number) {
  const SetOutput* out =
      output_that_is(*static_cast<const OutputSet*>(set), list);
  if (out == nullptr) return {};
  return output_is_input(
      *out, "the file list of area " + std::to_string(area_number));
}

void outputs_explain(const OutputSet& set, Outcome& failure) {
  if (failure.failure != Failure::kUnwritten) return;
  for (const auto& out : set.outputs)
    if (!out->is_stream() && out->file.path == failure.report->path)
      output_explain(out->file, *failure.report);
}

namespace {

// Rounds of taking the set's locks anew, where an old file that was
// waited for was replaced meanwhile.
constexpr int kSetLockRounds = 16;

struct SetLock {
  FileHandle handle;  // the directory, or the old file where it is unreadable
  OutputFile* first;  // the output it is taken for
  bool of_file;
};

struct SetLockWait {
  const OutputWaits* waits;
  const SetLock* lock;
  bool* told;  // once for the whole set, however many rounds it takes
};

void tell_set_lock_wait(void* sink) {
  const SetLockWait& w = *static_cast<const SetLockWait*>(sink);
  if (*w.told || w.waits->tell == nullptr) return;
  *w.told = true;
  // Any program may hold a lock on a file; on a directory, only a run.
  const OutputFile& out = *w.lock->first;
  w.waits->tell(w.waits->sink,
                w.lock->of_file
                    ? "kova: " + stderr_host_text(out.path) +
                          " is locked by another process; waiting for it, "
                          "at most a minute\n"
                    : "kova: another run is putting its outputs in " +
                          stderr_host_text(out.directory) +
                          "; waiting for it, at most a minute\n");
}

void release_set(OutputSet& set) {
  set.set_locks.clear();
  for (OutputFile* file : files_of(set))
    file->replacement.set_lock = FileHandle();
}

// Each output's directory opened for reading, else its old file: one lock
// each, in the order of device and inode.
std::vector<SetLock> set_locks_of(OutputSet& set) {
  std::vector<SetLock> locks;
  for (OutputFile* file : files_of(set)) {
    SetLock l{FileHandle(), file, false};
    if (replacement_open_set_lock(file->replacement, l.handle) != 0) {
      if (replacement_open_old_file(file->replacement, l.handle) != 0) continue;
      l.of_file = true;
    }
    // Two descriptors of one file: flock would wait on the run itself.
    bool known = false;
    for (const SetLock& k : locks)
      known = known || k.handle.identity == l.handle.identity;
    if (!known) locks.push_back(std::move(l));
  }
  std::sort(locks.begin(), locks.end(), [](const SetLock& a, const SetLock& b) {
    return std::pair(a.handle.identity.device, a.handle.identity.inode) <
           std::pair(b.handle.identity.device, b.handle.identity.inode);
  });
  return locks;
}

Outcome set_lock_failure(const OutputFile& out, bool of_file, int err) {
  Outcome o = failure_of(Failure::kUnwritten, out.path, err);
  o.report->note = !of_file ? "another run was putting its outputs in " +
                                  stderr_host_text(out.directory)
                   : err == EAGAIN ? "it was replaced again and again"
                                   : "it was held locked by another process";
  return o;
}

// Two runs that share an output commit one after the other: each takes a
// lock on every directory it writes in or, where the directory may not be
// read (a drop box), on the output's old file, in one order (device and
// inode), so that neither waits on the other for ever. An old file that
// another run replaced while it was waited for is no lock any more: the
// whole set is let go and taken anew, in the order of what is there now.
// No old file in a drop box, or a filesystem without locks, goes unguarded.
Outcome lock_set(OutputSet& set) {
  bool told = false;
  const OutputFile* replaced = nullptr;
  for (int round = 0; round < kSetLockRounds; ++round) {
    std::vector<SetLock> locks = set_locks_of(set);
    replaced = nullptr;
    for (SetLock& l : locks) {
      SetLockWait wait{&set.waits, &l, &told};
      int err = lock_waiting(l.handle.fd, WaitHook{tell_set_lock_wait, &wait});
      if (err == EWOULDBLOCK || err == EINTR) {
        release_set(set);
        return set_lock_failure(*l.first, l.of_file, err);
      }
      if (err != 0) continue;  // no locks here: unguarded
      if (l.of_file && !replacement_names(l.first->replacement, l.handle)) {
        replaced = l.first;
        break;
      }
      if (l.of_file)
        l.first->replacement.set_lock = std::move(l.handle);
      else
        set.set_locks.push_back(std::move(l.handle));
    }
    if (replaced == nullptr) return {};
    release_set(set);
  }
  return set_lock_failure(*replaced, true, EAGAIN);
}

}  // namespace

Outcome outputs_prepare(OutputSet& set) {
  // Every file's writing started at once, before the first fsync waits on
  // its own: the disk works on the others meanwhile.
  for (OutputFile* file : files_of(set))
    if (file->state == OutputState::kCreated) start_writeback(file->file.fd);
  if (Outcome locked = lock_set(set); locked.failed()) return locked;
  for (OutputFile* file : files_of(set))
    if (Outcome prepared = output_prepare(*file); prepared.failed())
      return prepared;
  return {};
}

Outcome outputs_commit(OutputSet& set, std::string& report) {
  std::vector<OutputFile*> files = files_of(set);
  signals_hold();
  Outcome outcome;
  size_t done = 0;
  for (; done < files.size(); ++done) {
    outcome = output_commit(*files[done]);
    if (outcome.failed()) break;
  }
  tell_on_stop(set);
  signals_release();
  release_set(set);
  if (outcome.failed() && done > 0) {
    report = "kova: " + names(files, 0, done) + (done == 1 ? " was" : " were") +
             " replaced";
    for (size_t i = done; i < files.size(); ++i)
      report +=
          "; " + stderr_host_text(files[i]->path) +
          (files[i]->damaged ? " may now be incomplete" : untouched(*files[i]));
    report += "\n";
  }
  return outcome;
}
