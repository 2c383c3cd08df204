// Host file operations. Failures come back as an errno value (0 is success);
// nothing here prints or exits.
#pragma once

#include <cstddef>
#include <string>

// An open file descriptor, closed when it goes.
struct FileHandle {
  int fd = -1;
  FileHandle() = default;
  explicit FileHandle(int f) : fd(f) {}
  FileHandle(FileHandle&& o) noexcept : fd(o.fd) { o.fd = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  bool is_open() const { return fd >= 0; }
};

// Opens an existing file for reading. A directory counts as a file that
// cannot be opened (EISDIR), as DOS would have it.
int open_for_reading(const std::string& path, FileHandle& out);
// Opens for reading, creating an empty ordinary file when there is none.
int open_creating(const std::string& path, FileHandle& out);
// Opens for writing from the start, creating or truncating.
int open_truncating(const std::string& path, FileHandle& out);
// Opens for writing at the end, creating when missing.
int open_appending(const std::string& path, FileHandle& out);
// Closes now, reporting the close's own failure.
int close_file(FileHandle& f);

// Reads up to n bytes, retrying on EINTR (after signals_attend()). Returns
// the count, 0 at the end, -1 on an error.
long read_some(const FileHandle& f, void* buf, size_t n);
// Writes all n bytes or returns the errno of the failure.
int write_all(const FileHandle& f, const void* buf, size_t n);

// Result ignored by callers: a missing file is fine.
void remove_file(const std::string& path);
// The host's current directory, any length; "." when it cannot be told.
std::string current_directory();
