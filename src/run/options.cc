/*
 * Turns the command line into options and positional arguments, then turns the options into the
 * ordered list of outputs. Parsing looks each name up in one table and stores the value through
 * the member pointer its row holds. A row's position serves as its identity: it indexes the marks
 * for options already seen, and it goes into a form's request, so that the writer can be made
 * later from the same row. Parsing stops at the first error, and the caller has to look at the
 * error text before using the options.
 */
#include "run/options.h"

#include <cstring>
#include <string_view>

#include "forms/link_text.h"

namespace {

// "-" passes, as it stands for standard output. An empty value, as in "--output=", is refused,
// because an empty Options::output already means the default listing.
bool is_file_name(std::string_view v) { return !v.empty(); }
// The state is read back as well as written, so "-" will not do here.
bool is_state_name(std::string_view v) { return !v.empty() && v != "-"; }
// A folder's address: the feed's own is it and the feed's name, which a
// query or a fragment would swallow.
bool is_site(std::string_view v) {
  return !url_host(v).empty() &&
         v.find_first_of("?#") == std::string_view::npos;
}

constexpr char kFileOrStdout[] = "a file name, or - for standard output";

// Row order matters: the forms' outputs come out in this order, whatever order the user gave them
// in.
constexpr OptionSpec kTable[] = {
    {.short_name = 'h',
     .name = "help",
     .help = "show this help and exit",
     .flag = &Options::help},
    {.name = "version",
     .help = "show the version and exit",
     .flag = &Options::version},
    {.name = "days",
     .value_name = "N",
     .help = "list files dated today or in the N days before (0 to 32767), "
             "in place of the window of configuration line 4",
     .days = &Options::days},
    {.name = "output",
     .value_name = "FILE",
     .help = "write the DOS listing to FILE instead of ./kova.lst; - is "
             "standard output",
     .text = &Options::output,
     .takes = is_file_name,
     .wants = kFileOrStdout},
    {.name = "text",
     .value_name = "FILE",
     .help = "also write the listing as UTF-8 text with LF line ends",
     .form = make_text_form,
     .takes = is_file_name,
     .wants = kFileOrStdout},
    {.name = "html",
     .value_name = "FILE",
     .help = "also write the listing as one HTML page",
     .form = make_html_form,
     .takes = is_file_name,
     .wants = kFileOrStdout},
    {.name = "json",
     .value_name = "FILE",
     .help = "also write the listing as a JSON document",
     .form = make_json_form,
     .takes = is_file_name,
     .wants = kFileOrStdout},
    {.name = "atom",
     .value_name = "FILE",
     .help = "also write the new files as an Atom feed; needs --site",
     .form = make_atom_form,
     .takes = is_file_name,
     .wants = kFileOrStdout,
     .needs = "site",
     .needs_why = "where the feed is"},
    {.name = "site",
     .value_name = "URL",
     .help = "the web address of the folder that holds the feed and the "
             "page, as in https://bbs.example.org/files/",
     .text = &Options::site,
     .takes = is_site,
     .wants = "an http or https URL of a folder, with no ? or #, as in "
              "https://bbs.example.org/files/"},
    {.name = "link-prefix",
     .value_name = "URL",
     .help = "link each file in the page, the feed and the JSON to URL, its "
             "area number, / and its name",
     .text = &Options::link_prefix,
     .takes = is_plain_url_text,
     .wants = "a URL without blanks, quotes or non-ASCII characters, as in "
              "https://bbs.example.org/dl/"},
    {.name = "since-last",
     .value_name = "STATE",
     .help = "list what is new since the last good run, kept in the file "
             "STATE",
     .text = &Options::since_last,
     .takes = is_state_name,
     .wants = "the name of a file"},
    {.name = "only",
     .value_name = "LIST",
     .repeatable = true,
     .help = "list only these areas: numbers and ranges, as in "
             "1-20,33,300-310",
     .areas = &AreaSelection::only},
    {.name = "exclude",
     .value_name = "LIST",
     .repeatable = true,
     .help = "leave these areas out, as well as those the configuration "
             "leaves out",
     .areas = &AreaSelection::excluded},
};

// Every form the table offers has its room among the listing's forms.
static_assert([] {
  // Counting rows is enough because no form's row is repeatable: a command line can ask for each
  // form once at most.
  int forms = 0;
  for (const OptionSpec& o : kTable) forms += o.form != nullptr ? 1 : 0;
  return forms;
}() <= kMaxForms);

// The result points into kTable itself, so callers subtract kTable from it to get the row's index.
// Null means no such option.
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
  // Five digits at most keep n within 99999, so the sum below cannot overflow. Leading zeros count
  // too: "00007" is 7, but "000007" is refused.
  if (v.empty() || v.size() > 5) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // "32768" has five digits and gets this far, to be refused here. `out` is written only once the
  // whole value has passed.
  if (n > kMaxDays) return false;
  out = n;
  return true;
}

// Takes the value of `o` where its row says; the error text, or empty.
std::string take_value(const OptionSpec& o, std::string_view v,
                       Options& options) {
  if (o.flag != nullptr) options.*o.flag = true;
  if (o.days != nullptr && !read_days(v, options.*o.days))
    return invalid(o, v, "a number of days from 0 to 32767");
  if (o.areas != nullptr && !add_area_list(v, options.areas.*o.areas))
    return invalid(o, v, "area numbers and ranges, as in 1-20,33,300-310");
  // Rows for flags, days and areas have no `takes`, so they are finished here. What follows is for
  // texts and forms' files.
  if (o.takes == nullptr) return "";
  if (!o.takes(v)) return invalid(o, v, o.wants);
  if (o.text != nullptr)
    options.*o.text = v;
  else
    options.forms.push_back(FormAsked{&o, std::string(v)});
  return "";
}

}  // namespace

std::span<const OptionSpec> option_table() { return kTable; }

// On an error the result holds what was read up to that point, with `error` set.
ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  bool seen[std::size(kTable)] = {};
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" and an empty argument are too short to be options and stay positional. After "--"
    // even "--text" is positional, and so is a second "--".
    if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
      parsed.positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      // For "a -- b" this is 1, although two positionals are collected in the end.
      parsed.positional_before_end = parsed.positional.size();
      continue;
    }
    std::string_view name = arg.substr(2);
    // The first '=' splits, so "--text=a=b" names the file "a=b". "--text=" has a value, an empty
    // one, and does not reach for the next argument.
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
      // The next argument is taken whatever it looks like: "--text --html" writes text to a file
      // called "--html". Moving i on keeps it from being parsed again.
      value = argv[++i];
    }
    size_t at = static_cast<size_t>(o - kTable);
    // Flags count as well, so a second --help is an error. Only the two area lists may come again,
    // each adding to its list.
    if (seen[at] && !o->repeatable) {
      parsed.error = "option " + quoted(dashed) + " may be given only once";
      return parsed;
    }
    seen[at] = true;
    parsed.error = take_value(*o, value, options);
    if (!parsed.error.empty()) return parsed;
  }
  // Checked after the loop because the needed option may follow the one that needs it: "--atom f
  // --site u" is fine.
  for (const OptionSpec& o : kTable) {
    if (o.needs == nullptr || !seen[&o - kTable]) continue;
    // `needs` must name a row of this table, as the lookup's result is used without a test for
    // null.
    if (seen[find_option(o.needs) - kTable]) continue;
    parsed.error = "option " + quoted(std::string("--") + o.name) + " needs " +
                   quoted(std::string("--") + o.needs) + " too: " + o.needs_why;
    return parsed;
  }
  return parsed;
}

std::vector<OutputRequest> requested_outputs(const Options& options,
                                             const std::string& listing_path) {
  std::vector<OutputRequest> out;
  if (options.output.empty()) {
    // The empty option name marks the default listing. It is opened by its relative path, while
    // messages show the full one.
    out.push_back(output_request(OutputRole::kListing, "", "./kova.lst"));
    out.back().shown = listing_path;
  } else {
    out.push_back(
        output_request(OutputRole::kListing, "--output", options.output));
  }
  // The table is the outer loop so that "--json a --text b" still yields text before JSON.
  for (const OptionSpec& row : kTable)
    for (const FormAsked& asked : options.forms)
      if (asked.option == &row) {
        out.push_back(output_request(OutputRole::kForm,
                                     std::string("--") + row.name, asked.path));
        // The caller uses this number as an index into option_table() to find the function that
        // makes the form.
        out.back().form = static_cast<int>(&row - kTable);
      }
  // Last: it is committed after every other output.
  if (!options.since_last.empty())
    out.push_back(
        output_request(OutputRole::kState, "--since-last", options.since_last));
  return out;
}
