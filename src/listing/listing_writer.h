// The listing file's one way out: every "\n" becomes CR LF, bytes go through
// a buffer, and the first failed write is remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

// Whole-file sums: 128 bits, so that no board a run can read makes them wrap.
__extension__ typedef __int128 WideCount;

constexpr size_t kListingBufferSize = 64 * 1024;

struct ListingWriter {
  int fd = -1;  // not owned: the listing's new file, or a stream
  // On the heap: a run may have little stack.
  std::unique_ptr<char[]> buf = std::make_unique<char[]>(kListingBufferSize);
  size_t used = 0;
  int error = 0;  // errno of the first failed write
};

void listing_put(ListingWriter& w, std::string_view text);
// Text whose line ends are CR LF already (listing_crlf's), copied as it is.
void listing_put_crlf(ListingWriter& w, std::string_view text);
// `text` with every "\n" made CR LF, as listing_put would write it: for
// text written many times, made once.
std::string listing_crlf(std::string_view text);
void listing_put_repeated(ListingWriter& w, char byte, size_t count);
// A number in plain decimal, a minus sign first when negative: the listing's
// way, and the JSON form's for sums past 64 bits.
struct WideDigits {
  char room[48];  // 2^127 has 39 digits
  size_t at = sizeof room;
  std::string_view text() const { return {room + at, sizeof room - at}; }
};
WideDigits wide_digits(WideCount n);
void listing_put_number(ListingWriter& w, WideCount n);
// Sends what the buffer holds; the errno of the first failed write, or 0.
int listing_flush(ListingWriter& w);
