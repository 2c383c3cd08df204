// Host file operations. Failures come back as an errno value (0 is success);
// nothing here prints or exits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Which file a descriptor reaches, to tell two names of one file apart.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool known = false;
  bool operator==(const FileIdentity&) const = default;
};

// An open file descriptor, closed when it goes.
struct FileHandle {
  int fd = -1;
  // What open_for_reading's one fstat saw, kept so that nothing asks again:
  // which file it is, and whether it is a regular file, whose short read
  // means its end is near rather than a wait for more. Reads of any other
  // (a FIFO, a terminal) wait where a resize can still be seen.
  FileIdentity identity;
  bool regular = false;
  unsigned long long size = 0;  // of a regular file, when opened
  FileHandle() = default;
  explicit FileHandle(int f) : fd(f) {}
  FileHandle(FileHandle&& o) noexcept
      : fd(o.fd), identity(o.identity), regular(o.regular), size(o.size) {
    o.fd = -1;
  }
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  bool is_open() const { return fd >= 0; }
};

// Opens an existing file for reading. A directory counts as a file that
// cannot be opened (EISDIR), as DOS would have it. A FIFO is waited on for
// its writer as a blocking open would, but where a resize or a continue is
// still redrawn.
int open_for_reading(const std::string& path, FileHandle& out);
// Opens for writing from the start, creating or truncating.
int open_truncating(const std::string& path, FileHandle& out);
// Closes now, reporting the close's own failure.
int close_file(FileHandle& f);
// A second descriptor onto the regular file `f`, at its start (the two share
// their offset).
int read_from_start(const FileHandle& f, FileHandle& out);

// A buffer for large reads. Page-aligned: the kernel copies into a
// misaligned one at a third of the speed.
struct ReadBlockFree {
  void operator()(char* p) const;
};
using ReadBlock = std::unique_ptr<char[], ReadBlockFree>;
// n bytes from a page boundary on; throws std::bad_alloc as new would.
ReadBlock make_read_block(size_t n);

// Reads up to n bytes, retrying on EINTR (after signals_attend()). Returns
// the count, 0 at the end, -1 on an error.
long read_some(const FileHandle& f, void* buf, size_t n);
// Reads until n bytes are in or the file has ended: the count, which is
// what came before an error too.
size_t read_up_to(const FileHandle& f, char* buf, size_t n);
// Writes all n bytes or returns the errno of the failure.
int write_all(const FileHandle& f, const void* buf, size_t n);
// The same on a descriptor the program does not own (standard output).
int write_all_fd(int fd, const void* buf, size_t n);

// Flushes the file's data to the disk.
int sync_file(const FileHandle& f);

FileIdentity identity_of(const FileHandle& f);

// A file of the run's own with no name, so that nothing is left of it
// however the run ends: O_TMPFILE under $TMPDIR, else /tmp; where that is
// not supported, a name made there and removed at once.
int open_private_temp(FileHandle& out);
// Copies the whole of `from`, from its start, to the descriptor `to`.
int copy_whole_file(const FileHandle& from, int to);
// Starts the disk's writing of what the file holds so far, and does not
// wait for it, so that an fsync later finds it on its way.
void start_writeback(int fd);

// What stands at `name` in the directory `dir`, not following a symbolic
// link, but for one to a directory, which counts as a directory.
enum class NameKind { kNothing, kRegular, kDirectory, kOther };
NameKind kind_at(const FileHandle& dir, const std::string& name);

// The host's current directory, any length; "." when it cannot be told.
std::string current_directory();
