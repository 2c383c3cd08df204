// The writing pass: an area's section appended to the listing.
#pragma once

#include <cstdint>
#include <string>

#include "listing/lister.h"

void write_pass(Lister& lister);
// The digits among positions 13 to 23 of an entry line, as a number.
int64_t entry_size(const char* line, size_t n);
// Spaces that centre an area name of `length` characters on 79 columns.
int centring_spaces(size_t length);
