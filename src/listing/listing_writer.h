// The listing file's one way out: every "\n" becomes CR LF, bytes go through
// a buffer, and the first failed write or close is remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "progress.h"

struct ListingWriter {
  FileHandle file;
  char buf[64 * 1024];
  size_t used = 0;
  int error = 0;  // errno of the first failed write or close
};

void listing_put(ListingWriter& w, std::string_view text);
void listing_put_repeated(ListingWriter& w, char byte, size_t count);
void listing_put_number(ListingWriter& w, int64_t n);
// Flushes and closes; the errno of the first failed write or the close, or 0.
int listing_finish(ListingWriter& w);
// listing_finish; a failure is told to `progress` as a write of `path` that
// failed.
Outcome finish_or_report(ListingWriter& w, const std::string& path,
                         Progress& progress);
