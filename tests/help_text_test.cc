/*
 * Checks the help text as a whole and in its layout. Both tests first pass the text through
 * expect_plain_lines. The first then looks for fixed phrases in the help made from the program's
 * real option table, so it does not pin the full wording; the second feeds in a small table of its
 * own, so that columns and line breaks can be compared exactly.
 */
#include "run/help_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every line LF-ended, ASCII, at most 79 columns.
void expect_plain_lines(const std::string& t) {
  // The loop below sees only text closed by an LF, so an unfinished last line would slip past it
  // unchecked.
  ASSERT_TRUE(t.ends_with("\n"));
  size_t start = 0;
  for (size_t lf = t.find('\n'); lf != std::string::npos;
       start = lf + 1, lf = t.find('\n', start)) {
    std::string line = t.substr(start, lf - start);
    EXPECT_LE(line.size(), 79u) << line;
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
  }
}

TEST(HelpText, IsPlainAsciiLinesForLinux) {
  std::string t = help_text("v1.4", option_table());
  expect_plain_lines(t);
  EXPECT_TRUE(
      t.starts_with("Usage: kova [OPTION]... CFG_FILE [/b]\n"
                    "  or:  kova --help | --version\n"));
  EXPECT_NE(t.find("\nK.O.V.A v1.4 "), std::string::npos);
  for (const char* needed :
       {"Usage: kova [OPTION]... CFG_FILE [/b]\n", "  -h, --help ",
        "      --version ", "KOVA_DRIVE_C", "unset or empty means /",
        "ignoring case and encoding", "\n  kova /srv/bbs/KOVA.CFG\n",
        "Exit status:\n  0 ", "\n  1 ", "man kova\n"})
    EXPECT_NE(t.find(needed), std::string::npos) << needed;
  EXPECT_EQ(t, help_header("v1.4") + help_options_text(option_table()) +
                   help_footer());
}

TEST(HelpText, OptionsLineUpInOneColumnAndLongTextsWrapUnderIt) {
  const OptionSpec table[] = {
      {.short_name = 'd',
       .name = "days",
       .value_name = "N",
       .help = "take the window from N instead of line 4"},
      {.name = "exclude",
       .value_name = "LIST",
       .help = "leave out the areas in LIST, numbers and ranges separated by "
               "commas, in addition to the configuration file's own "
               "exclusion lines"},
  };
  // The longest left part, --exclude=LIST after six spaces, takes 20 columns, and two more spaces
  // start the help texts after column 22. The first wrapped line then fills exactly 79 columns;
  // the next word, "by", would make it 82.
  std::string t = help_options_text(table);
  expect_plain_lines(t);
  EXPECT_EQ(t,
            "Options:\n"
            "  -d, --days=N        take the window from N instead of line 4\n"
            "      --exclude=LIST  leave out the areas in LIST, numbers and "
            "ranges separated\n"
            "                      by commas, in addition to the "
            "configuration file's own\n"
            "                      exclusion lines\n"
            "\n");
}

}  // namespace
