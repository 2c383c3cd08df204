// One output of a run, replaced whole or not at all, in two steps: prepare
// (the new content complete and on the disk) and commit (the rename over
// the old file or, where the rename is refused, the copy into it). The old
// file stands untouched until the commit; whatever stands at the name is
// replaced, never followed or written, but on the copy's way.
//
// The copy's way: where the directory takes no new file, or its sticky bit
// refuses the rename over another user's file, and the old file is a regular
// file the run may write with no other name, the new content is built aside
// and copied into the old file at the commit: under a lock, after its room
// is reserved, with the ending signals held from the first byte to the
// fsync. Only a failure during the copy (an I/O error, a full disk where
// room cannot be reserved) can leave the old file incomplete; the report
// says so.
//
// Every message names the output by its path. Usage:
//   output_create(a) ... (write to a.file.fd) ... output_prepare(a)
//   (the ending signals held) output_commit(a)
// An output not committed takes its new file with it when it goes. The
// run's outputs are committed together, as a set (output/output_set.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "outcome.h"
#include "platform/file_replace.h"
#include "platform/files.h"

enum class OutputState { kNone, kCreated, kPrepared, kCommitted };

// Whom a wait on another process is told to, once, after a second: the
// line for standard error, which the screen may show in its own way.
struct OutputWaits {
  void (*tell)(void* sink, const std::string& line) = nullptr;
  void* sink = nullptr;
};

struct OutputFile {
  std::string path;             // as messages name it
  std::string directory = ".";  // the host directory the name is in
  std::string name;             // the name replaced in it
  FileReplacement replacement;
  FileHandle file;  // the new content is written into it
  // What the copy's way reads the new content through.
  std::unique_ptr<char[]> copy_buffer;
  OutputState state = OutputState::kNone;
  bool copies = false;   // the copy's way, chosen at creation
  bool damaged = false;  // a copy failed part-way: the old file is cut
  bool existed = true;   // a file stood at the name when the run began
  const OutputWaits* waits = nullptr;
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
};

// Opens the directory, refuses a directory at the name, creates the new
// file (or takes the copy's way) and clears what killed runs left there.
Outcome output_create(OutputFile& out);
// Puts the new content, all written by now, on the disk; on the copy's
// way also locks the old file and reserves its room. A failure leaves the
// old file as it was.
Outcome output_prepare(OutputFile& out);
// Commits one prepared output; the caller holds the ending signals.
Outcome output_commit(OutputFile& out);
// A failure to write the new content says where it went, on the copy's
// way, where that is not the output's own directory.
void output_explain(const OutputFile& out, FailureReport& report);
// The new file goes; the old file stays as it was.
void output_abandon(OutputFile& out);
