// The --since-last state file: read before any area is, written into its
// output after every other output is prepared.
#pragma once

#include <string>

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "listing/since_last.h"
#include "outcome.h"

// A missing file is a first run: no mark at all. The run's configuration
// and file-area file (`config`, `area_file`) are refused as inputs, before
// their bytes could be taken for a damaged state that may be removed.
Outcome read_since_last_file(const std::string& path,
                             const FileIdentity& config,
                             const FileIdentity& area_file,
                             SinceLastState& state);
// Each area's window from its mark, into inputs.windows; the lines that
// warn of marks after today into `warnings`.
void set_area_windows(ListingInputs& inputs, const AreaTable& areas,
                      const SinceLastState& state, const std::string& path,
                      std::string& warnings);
