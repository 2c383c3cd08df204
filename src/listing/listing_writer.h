// The listing file's one way out: every "\n" becomes CR LF, bytes go through
// a buffer, and a failed write or close is remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"

struct ListingWriter {
  FileHandle file;
  char buf[64 * 1024];
  size_t used = 0;
  bool failed = false;
};

void listing_put(ListingWriter& w, std::string_view text);
void listing_put_repeated(ListingWriter& w, char byte, size_t count);
void listing_put_number(ListingWriter& w, int64_t n);
// Flushes and closes; false when any write or the close failed.
bool listing_finish(ListingWriter& w);
