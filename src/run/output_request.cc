/*
 * Lists the outputs the options ask for and finds any two that are one file. Each request gets its
 * place when it is built, and the comparison relies on that.
 */
#include "run/output_request.h"

namespace {

OutputRequest request(OutputForm form, const char* option,
                      const std::string& path) {
  OutputRequest r;
  r.form = form;
  r.option = option;
  r.path = path;
  r.place = output_place(path);
  return r;
}

std::string described(const OutputRequest& r) {
  // A null option is the default listing, which the user never typed.
  if (r.option == nullptr) return "the listing " + r.path;
  return std::string(r.option) + " " + r.path;
}

}  // namespace

std::vector<OutputRequest> requested_outputs(const Options& options) {
  std::vector<OutputRequest> out;
  out.push_back(
      request(OutputForm::kDos, options.output.empty() ? nullptr : "--output",
              options.output.empty() ? "./kova.lst" : options.output));
  if (!options.text.empty())
    out.push_back(request(OutputForm::kText, "--text", options.text));
  if (!options.html.empty())
    out.push_back(request(OutputForm::kHtml, "--html", options.html));
  if (!options.json.empty())
    out.push_back(request(OutputForm::kJson, "--json", options.json));
  return out;
}

std::string same_file_error(const std::vector<OutputRequest>& outputs) {
  // Each pair is compared once, the later output named first: "--html a names the same file as
  // --text a". Equal paths settle it; otherwise the places are compared.
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (outputs[i].path == outputs[j].path ||
          same_output(outputs[i].place, outputs[j].place))
        return described(outputs[i]) + " names the same file as " +
               described(outputs[j]);
  return "";
}
