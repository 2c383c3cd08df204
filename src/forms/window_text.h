// The sentence each form gives of the days it shows.
#pragma once

#include <string>

#include "listing/listing_state.h"

// The window of the run as one sentence, such as "New files dated
// 2026-12-25 or in the 7 days before." or "New since the last listing, on
// 2026-12-20." (and what an area not listed before shows); when the marks
// of the areas differ, a sentence that says so.
std::string listing_window_sentence(const ListingInputs& inputs);
// The window of area `number` as a sentence, for a form that says it per
// area when the windows differ.
std::string area_window_sentence(const ListingInputs& inputs, long number);
// The first run's window as words, as in "dated 2026-12-25 or in the 7
// days before" ("dated 2026-12-25" alone for a window of 0 days).
std::string dated_in_window(const ListingInputs& inputs);
// Whether the marks of the listed areas differ, so each says its window.
bool windows_differ(const ListingInputs& inputs);
