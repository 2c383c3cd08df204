// Where an output of the run goes, told before anything is opened: standard
// output, a stream that is written to as it stands (a FIFO, a device, a
// socket), or a file that is replaced whole; and which file that is, so that
// two outputs that name one file can be told apart.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/lock_wait.h"

enum class OutputKind { kStdout, kStream, kFile };

struct OutputPlace {
  OutputKind kind = OutputKind::kFile;
  std::string directory = ".";  // kFile: the directory the name is in
  std::string name;             // kFile: the name in it
  // The file reached (following links), when one stands there; and the
  // directory, for a name that does not exist yet.
  FileIdentity file;
  FileIdentity parent;
  bool exists = false;  // something stands at the name (a link counts)
  // A path that names a descriptor of the process's own (/dev/stdout,
  // /dev/fd/N and their kind) is that descriptor, never a file to replace:
  // 1 is standard output; another is written as a stream when it was open
  // at the start.
  int descriptor = -1;
  bool descriptor_open = false;
  // What the output reaches is the terminal on standard output.
  bool on_the_terminal = false;
  // A stream onto a character device (a terminal, /dev/null): one that a
  // run may also read from (/dev/stdin typed on the terminal) unharmed.
  bool device = false;
  unsigned long long device_number = 0;  // which device, for a terminal
};

// "-" is standard output. An existing name is told by what it is (not
// followed) and what it leads to: a FIFO, a device or a socket, or a link
// to one, is a stream; anything else is a file to replace.
OutputPlace output_place(const std::string& path);
// `path` as a file to replace, whatever stands there (kova.lst).
OutputPlace file_place(const std::string& path);
// Whether the two places are one file, or one name in one directory.
bool same_output(const OutputPlace& a, const OutputPlace& b);
// Opens a stream for writing as it stands: no truncation, no replacement.
// A FIFO with no reader yet is waited for, stoppably, in short steps, and
// `hook` hears of it after a second.
int open_stream(const std::string& path, FileHandle& out, const WaitHook& hook);
// A descriptor of the run's own for standard output.
int open_stdout(FileHandle& out);
// The same for a stream on one of the descriptors the process began with.
int open_descriptor(const OutputPlace& place, FileHandle& out);
