// The dates of the forms that show them as the calendar's: YYYY-MM-DD.
#pragma once

#include <string>
#include <string_view>

#include "input/calendar.h"
#include "listing/entry_line.h"
#include "listing/listing_forms.h"

// The entry's date with the century the newness rule gives; empty when it
// is no calendar date (04-31, 13-01-94, 02-29-23).
std::string entry_iso_date(const EntryParts& entry);
// The same, made once for all the forms of the line (an entry line).
std::string_view line_iso_date(const FormLine& line);
// YYYY-MM-DD.
std::string iso_date_text(int year, int month, int day);
// Today as YYYY-MM-DD.
std::string iso_run_date(const RunDate& today);
