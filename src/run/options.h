// The options of the command line, GNU style, on top of the DOS arguments.
// One table holds them; it feeds the parser, --help and the manual's list.
//
// Only an argument that begins with "--" is an option, until "--" ends
// them; every other argument is positional, so "/b", "-b" and "b" keep
// their DOS meaning. A value follows as "--name=value" or as the next
// argument. Names are matched whole: no abbreviations.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "listing/area_selection.h"
#include "output/output_request.h"

enum class OptionId {
  kHelp,
  kVersion,
  kDays,
  kOutput,
  kText,
  kHtml,
  kJson,
  kAtom,
  kSite,
  kLinkPrefix,
  kSinceLast,
  kOnly,
  kExclude
};

struct OptionSpec {
  OptionId id;
  char short_name;         // 0: none; only -h has one, as the sole argument
  const char* name;        // without the leading "--"
  const char* value_name;  // null for an option without a value
  bool repeatable;
  const char* help;  // one line, for --help and the manual
};

std::span<const OptionSpec> option_table();

constexpr int kMaxDays = 32767;

struct Options {
  bool help = false;
  bool version = false;
  int days = -1;       // -1: the window from the configuration
  std::string output;  // empty: kova.lst in the current directory
  std::string text;
  std::string html;
  std::string json;
  std::string atom;
  std::string site;         // --site: where the feed and the page are
  std::string link_prefix;  // --link-prefix: where the files are
  std::string since_last;   // the state file
  AreaSelection areas;
};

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
// order text, HTML, JSON.
std::vector<OutputRequest> requested_outputs(const Options& options,
                                             const std::string& listing_path);
