// The run's outputs: the DOS listing and the forms the command line asks
// for. Each file is replaced whole or not at all; a stream (standard output,
// a FIFO, a device) is written as it goes. Every file is prepared before any
// is committed, and the commits run with the ending signals held.
#pragma once

#include <string>
#include <vector>

#include "listing/listing_file.h"
#include "listing/listing_forms.h"
#include "outcome.h"
#include "output/output_file.h"
#include "output/output_request.h"
#include "platform/files.h"
#include "run/options.h"

struct FormOutput {
  OutputRequest request;
  OutputFile file;    // a file, replaced
  FileHandle stream;  // or a stream, written to
};

struct RunOutputs {
  std::vector<OutputRequest> requests;  // [0] is the DOS listing
  FormOutput forms[kMaxForms];
  int form_count = 0;
  ListingForms listing_forms;
};

// The outputs the options ask for: the DOS listing (kova.lst, or --output)
// first, then each form given, in the order text, HTML, JSON.
std::vector<OutputRequest> requested_outputs(const Options& options);
// Whether any output goes to standard output: the run is then headless.
bool writes_stdout(const std::vector<OutputRequest>& requests);
// Sets where the listing goes, and opens it when it is a stream.
Outcome open_listing_place(const OutputRequest& dos, ListingInputs& inputs,
                           ListingFile& listing);
// Creates each form's output and the form that writes into it.
Outcome open_forms(RunOutputs& outputs);
// The forms send what they hold; each file among them is prepared.
Outcome prepare_forms(RunOutputs& outputs);
// Commits every prepared file. When one fails after others, `report` is
// set to a line naming which were replaced and which were not.
Outcome commit_outputs(const ListingInputs& inputs, ListingFile& listing,
                       RunOutputs& outputs, std::string& report);
// What a signal that ends the run says of the outputs from now on.
void tell_outputs_on_stop(const ListingInputs& inputs, ListingFile& listing,
                          RunOutputs& outputs);
