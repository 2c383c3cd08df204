// The scan pass: reads an area's file list to tell whether it has a new
// entry, showing its progress as it goes.
#pragma once

#include "input/area_file.h"
#include "listing/listing_state.h"
#include "progress.h"

Outcome scan_pass(const AreaRecord& area, AreaPass& pass,
                  FileListShared& shared, Progress& progress);
