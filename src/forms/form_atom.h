// The Atom feed's ids, stable across runs and boards.
#pragma once

#include <string>
#include <string_view>

// tag:HOST,YYYY-MM-DD:AREA/NAME, the name percent-encoded from its UTF-8.
std::string atom_entry_id(const std::string& host, const std::string& date,
                          long area_number, std::string_view cp437_name);
