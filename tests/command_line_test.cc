/*
 * Tests how the arguments are sorted into a verdict and which texts the user then sees. Each case
 * goes through parse, which adds the program name, and the resulting CommandLine is either
 * inspected or handed to the function that words the error. The screens are compared as exact
 * bytes, since some keep DOS line ends and others use plain newlines.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "product.h"

namespace {

// Takes the vector by value, so adding the program name leaves the caller's list and its count
// unchanged. The array ends with the call; the strings it points to are literals and live on.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kova");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, TakesOneOrTwoArguments) {
  // Options and their values do not count towards the one or two arguments, so "--days=3" alone is
  // still a usage error. "-h" asks for help only when no other positional argument stands beside
  // it: with "/b" it is taken as the configuration file's name. An empty string counts as an
  // argument.
  const struct {
    std::vector<const char*> args;
    CommandLineVerdict want;
  } cases[] = {
      {{}, CommandLineVerdict::kUsage},
      {{"kova.cfg"}, CommandLineVerdict::kRun},
      {{"kova.cfg", "/b"}, CommandLineVerdict::kRun},
      {{"kova.cfg", "anything"}, CommandLineVerdict::kRun},
      {{"a", "b", "c"}, CommandLineVerdict::kUsage},
      {{""}, CommandLineVerdict::kRun},
      {{"--help"}, CommandLineVerdict::kHelp},
      {{"--version"}, CommandLineVerdict::kVersion},
      // An argument that begins with "--" is an option wherever it stands.
      {{"--help", "/b"}, CommandLineVerdict::kHelp},
      {{"kova.cfg", "--help"}, CommandLineVerdict::kHelp},
      {{"--", "--help"}, CommandLineVerdict::kRun},
      {{"--days", "3", "kova.cfg", "/b"}, CommandLineVerdict::kRun},
      {{"--days=3", "a", "b", "c"}, CommandLineVerdict::kUsage},
      {{"--days=3"}, CommandLineVerdict::kUsage},
      {{"--days=3", "-h"}, CommandLineVerdict::kHelp},
      {{"--dayz", "kova.cfg"}, CommandLineVerdict::kBadOption},
      {{"kova.cfg", "-b"}, CommandLineVerdict::kRun},
      {{"-h"}, CommandLineVerdict::kHelp},
      {{"-h", "/b"}, CommandLineVerdict::kRun},
      {{"-H"}, CommandLineVerdict::kRun},
      // After "--" every argument is positional, -h too.
      {{"--", "-h"}, CommandLineVerdict::kRun},
      {{"-h", "--"}, CommandLineVerdict::kHelp},
      {{"--", "--days"}, CommandLineVerdict::kRun},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.args).verdict, c.want) << c.args.size();
  }
  CommandLine one = parse({"my config.cfg"});
  EXPECT_EQ(one.config_path, "my config.cfg");
  EXPECT_EQ(one.output_switch, "");
  CommandLine two = parse({"k.cfg", "/B"});
  EXPECT_EQ(two.output_switch, "/B");
  EXPECT_EQ(parse({"--", "-h"}).config_path, "-h");
}

TEST(CommandLine, ABadOneSaysWhatWasWrong) {
  // One over the limit, so the answer names the limit and not the number given.
  std::vector<const char*> many(33, "x");
  const struct {
    std::vector<const char*> args;
    const char* what;
  } cases[] = {
      {{}, "no configuration file given"},
      {{"--days=3"}, "no configuration file given"},
      {{"a.cfg", "/b", "extra"},
       "more arguments than the two it takes (3 given)"},
      {many, "more than 32 arguments"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bad_command_line_text(parse(c.args)),
              std::string("kova: bad command line: ") + c.what +
                  "\nTry 'kova --help'.\n")
        << c.what;
}

TEST(CommandLine, MoreThan32ArgumentsIsItsOwnError) {
  // The program name is not counted: 32 arguments are merely too many for a run, and the 33rd
  // changes the verdict.
  std::vector<const char*> args(32, "x");
  EXPECT_EQ(parse(args).verdict, CommandLineVerdict::kUsage);
  args.push_back("x");
  EXPECT_EQ(parse(args).verdict, CommandLineVerdict::kTooMany);
  EXPECT_EQ(too_many_arguments_text(), "\r\nMax of 32 args allowed\r\n");
}

TEST(UsageScreen, IsByteForByteWithCrLfAndTheCp437Rule) {
  // 0xC4 is the horizontal line of code page 437 and must stay a single byte, not its UTF-8 form.
  std::string want = std::string("\r\nK.O.V.A ") + kMakersNotice + "\r\n" +
                     "Velmor New Files lister\r\n"
                     "Version - v1.4\r\n"
                     "\r\n"
                     "Error !!\r\n"
                     "\r\n"
                     "Usage : KOVA <cfg_file> {/b}\r\n"
                     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\n"
                     "\r\n"
                     "        Ex: KOVA c:\\velmor\\kova.cfg\r\n"
                     "\r\n"
                     "        /b is optional and to use only you want BIOS "
                     "output.\r\n";
  EXPECT_EQ(usage_text("v1.4"), want);
  // Only the beginning is compared, so the text after the licence name is free to change.
  EXPECT_TRUE(version_text("1.4").starts_with(
      "kova 1.4\nCopyright (C) 2026 the kova developers\nLicense: MIT"));
}

TEST(WriteError, SaysWhatGnuToolsSay) {
  EXPECT_EQ(write_error_text(ENOSPC),
            "kova: write error: No space left on device\n");
}

}  // namespace
