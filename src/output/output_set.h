// The run's outputs as one set: the DOS listing first, then the forms the
// command line asks for. Each file is replaced whole or not at all; a stream
// (standard output, a FIFO, a device) is written as it goes. Every file is
// prepared before any is committed, and the commits run with the ending
// signals held.
//
// From the moment it is placed, the set alone tells the signals what a run
// ended now leaves of its files: each is "as it was" until its commit, then
// "complete".
//
// Usage:
//   outputs_place(set, requests) ... outputs_open(set)
//   ... (each output written through output_handle(*set.outputs[i]).fd;
//        every writer sends what it holds) ...
//   outputs_prepare(set); outputs_commit(set, report)
// Whatever is not committed when the set goes takes its new file with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outcome.h"
#include "output/output_file.h"
#include "output/output_request.h"
#include "platform/files.h"

struct SetOutput {
  OutputRequest request;
  OutputFile file;    // a file, replaced; its path names the output either way
  FileHandle stream;  // or a stream, written to
  // Once open: the files no input may be (what the name is, what is
  // written), for output_that_is().
  FileIdentity named, written;
  bool is_stream() const { return request.place.kind != OutputKind::kFile; }
};

struct OutputSet {
  std::vector<std::unique_ptr<SetOutput>> outputs;  // [0] is the DOS listing
  OutputWaits waits;                                // set before outputs_open()
  // From the preparing to the end of the commit: the directories' locks
  // that make this run's outputs one set against another run's.
  std::vector<FileHandle> set_locks;
};

// Whether any output goes to standard output: the run is then headless.
bool writes_stdout(const std::vector<OutputRequest>& requests);
// Takes the outputs asked for, each named as its request shows it.
void outputs_place(OutputSet& set, const std::vector<OutputRequest>& requests);
// Creates each file and opens each stream, in order, up to the first
// failure, which comes back.
Outcome outputs_open(OutputSet& set);
// What the output's content is written to, once open.
const FileHandle& output_handle(const SetOutput& out);
// The output that the file `input` is: the file at an output's name (not
// followed: a link there is replaced, not what it leads to), the new file
// written for it, or what a stream reaches. `exempt`, an output that the
// run reads by design, is passed over. Null when there is none.
const SetOutput* output_that_is(const OutputSet& set, const FileIdentity& input,
                                const SetOutput* exempt = nullptr);
// The refusal of a run that would write `out` over the input it reads as
// `what` ("the configuration file of this run").
Outcome output_is_input(const SetOutput& out, const std::string& what);
// For the listing's passes (`set` an OutputSet): the refusal when a file
// list is one of the outputs, done otherwise.
Outcome refuse_output_as_list(const void* set, const FileIdentity& list,
                              long area_number);
// The failure of a write to one of the outputs says more where there is
// more to say (the copy's temporary directory).
void outputs_explain(const OutputSet& set, Outcome& failure);
// Puts each file's new content, all written by now, on the disk, in order.
Outcome outputs_prepare(OutputSet& set);
// Commits every prepared file, in order, up to the first failure, which
// comes back. When it fails after others, `report` is set to a line naming
// which were replaced and which were not.
Outcome outputs_commit(OutputSet& set, std::string& report);
