// The options of the command line, GNU style, on top of the DOS arguments.
// One table holds them, each row saying where its value goes; it feeds the
// parser, --help, the manual's list, the outputs asked for and the making
// of the forms. A new form is one row here and one file in forms/.
//
// Only an argument that begins with "--" is an option, until "--" ends
// them; every other argument is positional, so "/b", "-b" and "b" keep
// their DOS meaning. A value follows as "--name=value" or as the next
// argument. Names are matched whole: no abbreviations.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"
#include "listing/area_selection.h"
#include "output/output_request.h"

struct OptionSpec;

constexpr int kMaxDays = 32767;

// A form's file, as the command line gave it.
struct FormAsked {
  const OptionSpec* option = nullptr;  // the form's row of the option table
  std::string path;
};

struct Options {
  bool help = false;
  bool version = false;
  int days = -1;                 // -1: the window from the configuration
  std::string output;            // empty: kova.lst in the current directory
  std::vector<FormAsked> forms;  // in the order given
  std::string site;              // --site: where the feed and the page are
  std::string link_prefix;       // --link-prefix: where the files are
  std::string since_last;        // the state file
  AreaSelection areas;
};

// One row of the table: the option's names and help, and where its value
// goes, which is the one of `flag`, `days`, `text`, `areas` and `form` that
// is set.
struct OptionSpec {
  char short_name = 0;         // 0: none; only -h has one, as the sole argument
  const char* name = nullptr;  // without the leading "--"
  const char* value_name = nullptr;  // null for an option without a value
  bool repeatable = false;
  const char* help = "";                 // one line, for --help and the manual
  bool Options::*flag = nullptr;         // set when the option is given
  int Options::*days = nullptr;          // a number of days, 0 to kMaxDays
  std::string Options::*text = nullptr;  // a text that `takes` takes
  // A list of area numbers and ranges, added to this list of Options::areas.
  std::vector<AreaRange> AreaSelection::*areas = nullptr;
  // A file for this form of the listing, that `takes` takes, added to
  // Options::forms; the form is made by this, over the file's descriptor.
  Form (*form)(int fd, const FormSettings& settings) = nullptr;
  // For a text or a form's file: whether the value will do, and what it
  // must be, as the message says it.
  bool (*takes)(std::string_view value) = nullptr;
  const char* wants = nullptr;
  // An option this one cannot go without, and why, as the message says it.
  const char* needs = nullptr;
  const char* needs_why = nullptr;
};

std::span<const OptionSpec> option_table();

struct ParsedArguments {
  Options options;
  std::vector<std::string> positional;
  // How many of them came before "--" (all when there was none): -h is
  // --help only there.
  size_t positional_before_end = static_cast<size_t>(-1);
  // What was wrong, as "kova: " would go on to say it; empty when nothing.
  std::string error;
};

ParsedArguments parse_arguments(int argc, const char* const* argv);

// The outputs the options ask for: the DOS listing first (kova.lst, named in
// messages as `listing_path`, or --output), then each form given, in the
// table's order, each naming its row; and last the --since-last state.
std::vector<OutputRequest> requested_outputs(const Options& options,
                                             const std::string& listing_path);
