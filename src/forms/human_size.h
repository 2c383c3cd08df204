// Sizes as a person reads them: decimal units (1 kB = 1,000 bytes), three
// significant digits rounded half up: 512 B, 88.7 kB, 2.40 MB, 117 MB.
#pragma once

#include <string>

#include "listing/listing_writer.h"

std::string human_size(WideCount bytes);
// The same at `p`, which has room for kHumanSizeMost bytes; the place
// after it.
constexpr size_t kHumanSizeMost = 16;
char* put_human_size(char* p, WideCount bytes);
