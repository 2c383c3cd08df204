// Where an output of the run goes, told before anything is opened: standard
// output, a stream that is written to as it stands (a FIFO, a device, a
// socket), or a file that is replaced whole; and which file that is, so that
// two outputs that name one file can be told apart.
#pragma once

#include <string>

#include "platform/files.h"

enum class OutputKind { kStdout, kStream, kFile };

struct OutputPlace {
  OutputKind kind = OutputKind::kFile;
  std::string directory = ".";  // kFile: the directory the name is in
  std::string name;             // kFile: the name in it
  // The file reached (following links), when one stands there; and the
  // directory, for a name that does not exist yet.
  FileIdentity file;
  FileIdentity parent;
};

// "-" is standard output.
OutputPlace output_place(const std::string& path);
// Whether the two places are one file, or one name in one directory.
bool same_output(const OutputPlace& a, const OutputPlace& b);
// Opens a stream for writing as it stands: no truncation, no replacement.
int open_stream(const std::string& path, FileHandle& out);
// A descriptor of the run's own for standard output.
int open_stdout(FileHandle& out);
