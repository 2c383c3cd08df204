// A temporary file only this process reaches: for bytes the run must read
// more than once but that come from a stream, and for the new content that
// the copy's way builds aside.
#pragma once

#include <string>

#include "platform/files.h"

// Makes an unnamed read-write file (mode 0600) under $TMPDIR, and under
// /tmp when that fails or is not set: O_TMPFILE where the filesystem has
// it, else mkstemp and an unlink at once. `where` is set to the directory
// it was made in or, on a failure, to the first that was tried, whose errno
// comes back.
int make_private_temp(FileHandle& out, std::string& where);

// Copies all that `from` gives, up to its end, into `to` through `buffer`;
// the errno of a failed write, or of a failed read (`read_failed` set).
int copy_stream(const FileHandle& from, const FileHandle& to, char* buffer,
                size_t size, bool& read_failed);
