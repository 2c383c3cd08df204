#include "listing/file_list.h"

#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/private_temp.h"
#include "platform/stderr_text.h"

bool entry_is_new_exact(const NewDateWindow& window, const char* line,
                        size_t n) {
  EntryDate date = read_entry_date(line, n);
  return date_is_in(window, date.month, date.day, date.year);
}

Outcome open_area_list(const AreaRecord& area, AreaPass& pass, Pass which,
                       FileListShared& shared, Progress& progress,
                       FileHandle& list) {
  // The host path is made in pass.list_path, whose room is kept; a
  // problem copies it.
  std::string& host_path = pass.list_path;
  int error = 0;
  if (which == Pass::kWrite && pass.list_copy.is_open()) {
    error = read_from_start(pass.list_copy, list);
    pass.list_copy = FileHandle();
  } else if (which == Pass::kWrite && !host_path.empty()) {
    error = open_for_reading(host_path, list);
  } else {
    // As written first, unless the folders listed for the last area show
    // it is not there (a board copied in other case): a board kept as its
    // records spell it needs no lookup at all.
    const bool tried =
        !dos_path_known_missing(shared.paths, area.file_list_path);
    if (tried) {
      dos_path_as_written(shared.paths, area.file_list_path, host_path);
      error = open_for_reading(host_path, list);
    }
    if (!tried || file_error_kind(error) == FileErrorKind::kNotFound) {
      const std::string& found =
          find_dos_path_in(shared.paths, area.file_list_path);
      if (!tried || found != host_path) {
        host_path.clear();  // room kept; cheaper than assign's
        host_path.append(found);
        error = open_for_reading(host_path, list);
      }
    }
    pass.list_copy = FileHandle();
  }
  ListProblem problem;
  problem.error = error;
  // An output that is a list would destroy it, or feed the run its own
  // output.
  if (problem.error == 0 && shared.refuse_list != nullptr) {
    if (Outcome refused = shared.refuse_list(shared.outputs, list.identity,
                                             pass.current_area + 1);
        refused.failed())
      return refused;
  }
  if (problem.error == 0 && which == Pass::kScan && !list.regular) {
    // A stream gives its bytes once: the scan keeps them in a private file
    // for the writing pass, where two readings would each get a part.
    problem.error = make_private_temp(pass.list_copy, pass.list_copy_directory);
    problem.copy_directory = pass.list_copy_directory;
    if (problem.error != 0) close_file(list);
  }
  if (problem.error == 0) return {};
  if (file_error_kind(problem.error) == FileErrorKind::kNoHandles) {
    // The host's limit, not this list's fault: passing the area over would
    // leave a listing short of it.
    return failure_of(Failure::kUnopened, host_path, problem.error);
  }
  problem.host_path = host_path;
  // The writing pass opens only what the scan opened.
  if (which == Pass::kScan) host_path.clear();
  pass.list_error = problem.error;
  problem.area_number = pass.current_area + 1;
  problem.area_directory = area.area_directory;
  problem.dos_path = area.file_list_path;
  // The scan's showing of the list goes first, as when the scan ended it.
  if (pass.count_goes_on) [[unlikely]]
    end_counting_on(pass, 0, progress);
  progress.list_missing(progress.sink, which, problem);
  return {};
}

void end_counting_on(AreaPass& pass, int64_t lines, Progress& progress) {
  if (!pass.count_goes_on) return;
  pass.count_goes_on = false;
  // The scan's reads were read, whatever the list holds now.
  if (lines < pass.lines_scanned) lines = pass.lines_scanned;
  if (lines > 0) progress.line_read(progress.sink, lines);
  progress.list_done(progress.sink);
}

void start_file_list(FileListReader& r, const FileHandle& list,
                     FileListShared& shared, const AreaPass* pass) {
  dos_text_start(r.text, list, shared.read_block.get(), kReadBlockSize);
  if (pass != nullptr && !list.regular && pass->list_copy.is_open())
    r.text.copy = &pass->list_copy;
}

void list_copy_failed(const AreaRecord& area, AreaPass& pass, int error,
                      Progress& progress) {
  ListProblem problem;
  problem.host_path = pass.list_path;
  problem.error = error;
  problem.copy_directory = pass.list_copy_directory;
  problem.area_number = pass.current_area + 1;
  problem.area_directory = area.area_directory;
  problem.dos_path = area.file_list_path;
  pass.list_copy = FileHandle();
  pass.area_has_new = false;
  pass.list_error = error;
  progress.list_missing(progress.sink, Pass::kScan, problem);
}
