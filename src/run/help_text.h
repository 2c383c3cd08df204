// The --help text for Linux: plain ASCII with LF line ends, so it reads the
// same in any locale. It is built from three parts, the middle one from a
// table of options, so that the options shown are the ones the parser takes.
#pragma once

#include <span>
#include <string>

#include "run/options.h"

// The command line, what kova does and the product line.
std::string help_header(const char* version);
// "Options:" and one entry per option, GNU style ("  -h, --help  text"),
// the texts in one column, each wrapped to fit 79 columns.
std::string help_options_text(std::span<const OptionSpec> options);
// The drive mapping, examples, exit statuses and the manual.
std::string help_footer();
// The whole text: header, options, footer.
std::string help_text(const char* version, std::span<const OptionSpec> options);
