// An output a command line asks for, and where it goes: the DOS listing
// (kova.lst, or --output) first, then each form given, and last the
// --since-last state, which is committed after them.
#pragma once

#include <string>
#include <vector>

#include "output/output_place.h"

// What the run does with an output: the DOS listing, a form of it, or the
// state of --since-last, which is no form.
enum class OutputRole { kListing, kForm, kState };

struct OutputRequest {
  OutputRole role = OutputRole::kListing;
  int form = -1;       // a form's: which, as the asker numbers them
  std::string option;  // "--text" and so on; empty for ./kova.lst
  std::string path;    // as given, or "./kova.lst"
  std::string shown;   // as messages name it
  OutputPlace place;
};

// The request for `path`, placed now; `option` is empty for ./kova.lst,
// which is a file to replace whatever stands there. Messages name it by its
// path, standard output as "standard output".
OutputRequest output_request(OutputRole role, const std::string& option,
                             const std::string& path);
// The output as the command line gave it: "--json x.json", "the listing
// ./kova.lst".
std::string output_described(const OutputRequest& r);
// What makes the command line bad when two outputs are one file; empty when
// none are.
std::string same_file_error(const std::vector<OutputRequest>& outputs);
// What makes the command line bad in the outputs' places themselves (a
// state that is not a file); empty when nothing does.
std::string output_place_error(const std::vector<OutputRequest>& outputs);
