/*
 * Builds the request for one output, looking up its place at that moment, and checks a list of
 * requests for clashes. Each check returns the message for the first fault it meets, or an empty
 * string.
 */
#include "output/output_request.h"

std::string output_described(const OutputRequest& r) {
  if (r.option.empty()) return "the listing " + r.path;
  return r.option + " " + r.path;
}

OutputRequest output_request(OutputRole role, const std::string& option,
                             const std::string& path) {
  OutputRequest r;
  r.role = role;
  r.option = option;
  r.path = path;
  // kova.lst is replaced whole, whatever stands at its name: --output is
  // the way to write into a stream.
  r.place = option.empty() ? file_place(path) : output_place(path);
  r.shown = r.place.kind == OutputKind::kStdout ? "standard output" : path;
  return r;
}

// Each output is compared with those before it, so the later one is named first: "--json x names
// the same file as --text x". Equal paths clash whatever their places are.
std::string same_file_error(const std::vector<OutputRequest>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (outputs[i].path == outputs[j].path ||
          same_output(outputs[i].place, outputs[j].place))
        return output_described(outputs[i]) + " names the same file as " +
               output_described(outputs[j]);
  return "";
}

std::string output_place_error(const std::vector<OutputRequest>& outputs) {
  for (const OutputRequest& r : outputs) {
    // Standard error carries kova's own messages; standard input is read.
    if (r.place.descriptor == 0)
      return output_described(r) + " is standard input";
    if (r.place.descriptor == 2)
      return output_described(r) +
             " is standard error, where kova's messages go";
  }
  // A second pass, so that descriptor 0 or 2 anywhere in the list is reported before a state that
  // is no file.
  for (const OutputRequest& r : outputs)
    if (r.role == OutputRole::kState && r.place.kind != OutputKind::kFile)
      return output_described(r) +
             " is no file: the state is read and replaced as a file";
  return "";
}
