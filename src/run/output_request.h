// The outputs a command line asks for: the DOS listing (kova.lst, or
// --output) first, then each form given, in the order text, HTML, JSON.
#pragma once

#include <string>
#include <vector>

#include "platform/output_place.h"
#include "run/options.h"

enum class OutputForm { kDos, kText, kHtml, kJson };

struct OutputRequest {
  OutputForm form = OutputForm::kDos;
  const char* option = nullptr;  // "--text" and so on; null for kova.lst
  std::string path;              // as given, or "./kova.lst"
  OutputPlace place;
};

std::vector<OutputRequest> requested_outputs(const Options& options);
// What makes the command line bad when two outputs are one file; empty when
// none are.
std::string same_file_error(const std::vector<OutputRequest>& outputs);
