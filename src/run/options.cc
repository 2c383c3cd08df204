#include "run/options.h"

#include <cstring>
#include <string_view>

#include "forms/link_text.h"

namespace {

constexpr OptionSpec kTable[] = {
    {OptionId::kHelp, 'h', "help", nullptr, false, "show this help and exit"},
    {OptionId::kVersion, 0, "version", nullptr, false,
     "show the version and exit"},
    {OptionId::kDays, 0, "days", "N", false,
     "list files dated today or in the N days before (0 to 32767), in "
     "place of the window of configuration line 4"},
    {OptionId::kOutput, 0, "output", "FILE", false,
     "write the DOS listing to FILE instead of ./kova.lst; - is standard "
     "output"},
    {OptionId::kText, 0, "text", "FILE", false,
     "also write the listing as UTF-8 text with LF line ends"},
    {OptionId::kHtml, 0, "html", "FILE", false,
     "also write the listing as one HTML page"},
    {OptionId::kJson, 0, "json", "FILE", false,
     "also write the listing as a JSON document"},
    {OptionId::kAtom, 0, "atom", "FILE", false,
     "also write the new files as an Atom feed; needs --site"},
    {OptionId::kSite, 0, "site", "URL", false,
     "the web address of the folder that holds the feed and the page, as "
     "in https://bbs.example.org/files/"},
    {OptionId::kLinkPrefix, 0, "link-prefix", "URL", false,
     "link each file in the page, the feed and the JSON to URL, its area "
     "number, / and its name"},
    {OptionId::kSinceLast, 0, "since-last", "STATE", false,
     "list what is new since the last good run, kept in the file STATE"},
    {OptionId::kOnly, 0, "only", "LIST", true,
     "list only these areas: numbers and ranges, as in 1-20,33,300-310"},
    {OptionId::kExclude, 0, "exclude", "LIST", true,
     "leave these areas out, as well as those the configuration leaves out"},
};

const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& o : kTable)
    if (name == o.name) return &o;
  return nullptr;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string invalid(const OptionSpec& o, std::string_view value,
                    const char* what) {
  return "invalid argument " + quoted(value) + " for " +
         quoted(std::string("--") + o.name) + ": " + what;
}

bool read_days(std::string_view v, int& out) {
  if (v.empty() || v.size() > 5) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > kMaxDays) return false;
  out = n;
  return true;
}

// Takes the value of `o` into `options`; the error text, or empty.
std::string take_value(const OptionSpec& o, std::string_view v,
                       Options& options) {
  std::string* path = nullptr;
  switch (o.id) {
    case OptionId::kHelp:
    case OptionId::kVersion:
      return "";
    case OptionId::kDays:
      if (!read_days(v, options.days))
        return invalid(o, v, "a number of days from 0 to 32767");
      return "";
    case OptionId::kOnly:
      options.areas.only_given = true;
      if (!add_area_list(v, options.areas.only))
        return invalid(o, v, "area numbers and ranges, as in 1-20,33,300-310");
      return "";
    case OptionId::kExclude:
      if (!add_area_list(v, options.areas.excluded))
        return invalid(o, v, "area numbers and ranges, as in 1-20,33,300-310");
      return "";
    case OptionId::kOutput:
      path = &options.output;
      break;
    case OptionId::kText:
      path = &options.text;
      break;
    case OptionId::kHtml:
      path = &options.html;
      break;
    case OptionId::kJson:
      path = &options.json;
      break;
    case OptionId::kAtom:
      path = &options.atom;
      break;
    case OptionId::kSite:
      if (url_host(v).empty())
        return invalid(o, v,
                       "an http or https URL, as in "
                       "https://bbs.example.org/files/");
      options.site = v;
      return "";
    case OptionId::kLinkPrefix:
      if (!is_plain_url_text(v))
        return invalid(o, v,
                       "a URL without blanks, quotes or non-ASCII "
                       "characters, as in https://bbs.example.org/dl/");
      options.link_prefix = v;
      return "";
    case OptionId::kSinceLast:
      if (v.empty() || v == "-") return invalid(o, v, "the name of a file");
      options.since_last = v;
      return "";
  }
  if (v.empty()) return invalid(o, v, "a file name, or - for standard output");
  *path = v;
  return "";
}

}  // namespace

std::span<const OptionSpec> option_table() { return kTable; }

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  bool seen[std::size(kTable)] = {};
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
      parsed.positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      parsed.positional_before_end = parsed.positional.size();
      continue;
    }
    std::string_view name = arg.substr(2);
    size_t eq = name.find('=');
    bool has_value = eq != std::string_view::npos;
    std::string_view value;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionSpec* o = find_option(name);
    if (o == nullptr) {
      parsed.error = "unrecognized option " + quoted(arg);
      return parsed;
    }
    std::string dashed = std::string("--") + o->name;
    if (o->value_name == nullptr && has_value) {
      parsed.error = "option " + quoted(dashed) + " doesn't allow an argument";
      return parsed;
    }
    if (o->value_name != nullptr && !has_value) {
      if (i + 1 >= argc) {
        parsed.error = "option " + quoted(dashed) + " requires an argument";
        return parsed;
      }
      value = argv[++i];
    }
    size_t at = static_cast<size_t>(o - kTable);
    if (seen[at] && !o->repeatable) {
      parsed.error = "option " + quoted(dashed) + " may be given only once";
      return parsed;
    }
    seen[at] = true;
    if (o->id == OptionId::kHelp) options.help = true;
    if (o->id == OptionId::kVersion) options.version = true;
    parsed.error = take_value(*o, value, options);
    if (!parsed.error.empty()) return parsed;
  }
  if (!options.atom.empty() && options.site.empty())
    parsed.error = "option '--atom' needs '--site' too: where the feed is";
  return parsed;
}

std::vector<OutputRequest> requested_outputs(const Options& options,
                                             const std::string& listing_path) {
  std::vector<OutputRequest> out;
  if (options.output.empty()) {
    out.push_back(output_request(OutputForm::kDos, nullptr, "./kova.lst"));
    out.back().shown = listing_path;
  } else {
    out.push_back(output_request(OutputForm::kDos, "--output", options.output));
  }
  if (!options.text.empty())
    out.push_back(output_request(OutputForm::kText, "--text", options.text));
  if (!options.html.empty())
    out.push_back(output_request(OutputForm::kHtml, "--html", options.html));
  if (!options.json.empty())
    out.push_back(output_request(OutputForm::kJson, "--json", options.json));
  if (!options.atom.empty())
    out.push_back(output_request(OutputForm::kAtom, "--atom", options.atom));
  // Last: it is committed after every other output.
  if (!options.since_last.empty())
    out.push_back(
        output_request(OutputForm::kState, "--since-last", options.since_last));
  return out;
}
