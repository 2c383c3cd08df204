// The command line: the options (options.h), then one or two positional
// arguments, the usage screen, --help (or -h) and --version.
#pragma once

#include <string>

#include "run/options.h"

constexpr int kMaxArguments = 32;

enum class CommandLineVerdict {
  kRun,
  kUsage,
  kTooMany,
  kHelp,
  kVersion,
  kBadOption
};

struct CommandLine {
  CommandLineVerdict verdict = CommandLineVerdict::kUsage;
  std::string config_path;
  std::string output_switch;
  Options options;
  std::string error;     // kBadOption: what was wrong
  size_t arguments = 0;  // the positional ones
};

CommandLine parse_command_line(int argc, const char* const* argv);
// The usage screen of a wrong command line, as the DOS program prints it:
// CP437 bytes with CR LF line ends. --help has its own text (help_text.h).
std::string usage_text(const char* version);
std::string too_many_arguments_text();
// "kova: <error>" and "Try 'kova --help'.", LF ended, for standard error;
// the error made safe for it.
std::string bad_option_text(const std::string& error);
// What was wrong with a command line that gets the usage screen or the
// 32-argument message: "kova: bad command line: ..." and the hint, LF
// ended, for standard error.
std::string bad_command_line_text(const CommandLine& cl);
// --version, GNU style: "kova 1.4", the copyright and the licence, LF ended.
std::string version_text(const char* version_number);
// Prints what a verdict other than kRun asks for; returns the exit status.
int print_verdict(const CommandLine& cl);
// The program's own CP437 text for standard output: translated when it is
// a terminal. Returns 0, or the errno of a failed write.
int print_dos_text(const std::string& cp437);
// "kova: write error: <reason>" and LF, as GNU tools say it.
std::string write_error_text(int write_errno);
// The status of a run that only prints: 0 when standard output took it all,
// else 1 after the write error on standard error.
int output_status(int write_errno);
