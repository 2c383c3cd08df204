// An output a command line asks for, and where it goes: the DOS listing
// (kova.lst, or --output) first, then each form given, and last the
// --since-last state, which is committed after them.
#pragma once

#include <string>
#include <vector>

#include "output/output_place.h"

enum class OutputForm { kDos, kText, kHtml, kJson, kAtom, kState };

struct OutputRequest {
  OutputForm form = OutputForm::kDos;
  const char* option = nullptr;  // "--text" and so on; null for kova.lst
  std::string path;              // as given, or "./kova.lst"
  std::string shown;             // as messages name it
  OutputPlace place;
};

// The request for `path`, placed now; `option` is null for ./kova.lst,
// which is a file to replace whatever stands there.
// Messages name it by its path, standard output as "standard output".
OutputRequest output_request(OutputForm form, const char* option,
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
