// The --help text for Linux: plain ASCII with LF line ends, so it reads the
// same in any locale. It is built from three parts, the middle one from a
// table of options, so that the options shown are the ones the parser takes.
#pragma once

#include <span>
#include <string>

// One option as --help lists it, GNU style: "  -h, --help  text".
struct HelpOption {
  char short_name = 0;              // 0: long form only
  const char* long_name = nullptr;  // without the dashes
  const char* argument = nullptr;   // e.g. "N" for --days=N; null: none
  const char* text = "";            // one sentence, wrapped to fit 79 columns
};

// The options kova takes today.
std::span<const HelpOption> help_options();

// The command line, what kova does and the product line.
std::string help_header(const char* version);
// "Options:" and one entry per option, the texts in one column.
std::string help_options_text(std::span<const HelpOption> options);
// The drive mapping, examples, exit statuses and the manual.
std::string help_footer();
// The whole text: header, options, footer.
std::string help_text(const char* version, std::span<const HelpOption> options);
