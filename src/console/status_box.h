// Where the status box stands on the screen and what each of its rows
// holds: the one place that knows. Positions are (column, row) from 0 at the
// top-left corner.
#pragma once

#include "console/console.h"

constexpr int kBoxLeft = 1;
constexpr int kBoxTop = 1;
constexpr int kBoxRight = 79;
constexpr int kBoxBottom = 11;
// Where every way out leaves the cursor: the shell goes on below the box.
constexpr int kBelowBoxRow = kBoxBottom + 1;

// Messages start in this column, on two rows. The first says which list is
// read and what could not be opened or written; the second holds the line
// count, or the reason of a failed open. A problem of the writing pass is
// told on the second, so that the scan's row is left as it stands.
constexpr Column kMessageCol{2};
constexpr Row kMessageRow{8};
constexpr Row kDetailRow{9};

// The widths the wipes of a message row have.
constexpr int kWideWipe = 65;  // a whole message
constexpr int kMissingWipe = 26;
constexpr int kCountWipe = 19;  // every count a 16-bit counter could give
