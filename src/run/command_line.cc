/*
 * Turns argv into a verdict, then acts on it. parse_command_line tests the cases in a fixed order
 * and returns at the first that fits; print_verdict takes that result, prints the matching text
 * and gives the exit status. The text builders only return strings: the DOS ones hold CP437 with
 * CR LF and go out through print_dos_text, the others end their lines in LF and are written as
 * they are.
 */
#include "run/command_line.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/file_errors.h"
#include "platform/std_streams.h"
#include "platform/stderr_text.h"
#include "product.h"
#include "run/help_text.h"

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine cl;
  ParsedArguments parsed = parse_arguments(argc, argv);
  // A bad option wins over everything, --help included; the options and the argument count then
  // keep their defaults.
  if (!parsed.error.empty()) {
    cl.verdict = CommandLineVerdict::kBadOption;
    cl.error = parsed.error;
    return cl;
  }
  cl.options = parsed.options;
  const std::vector<std::string>& args = parsed.positional;
  cl.arguments = args.size();
  // Comes before help and version: 33 positional arguments with --help still end here, while 32
  // pass this test.
  if (static_cast<int>(args.size()) > kMaxArguments) {
    cl.verdict = CommandLineVerdict::kTooMany;
    return cl;
  }
  // -h is --help only where the DOS program would have had nothing else:
  // as the one argument, and not after "--", which makes it a file's name.
  bool short_help =
      args.size() == 1 && args[0] == "-h" && parsed.positional_before_end >= 1;
  if (cl.options.help || short_help) {
    cl.verdict = CommandLineVerdict::kHelp;
    return cl;
  }
  if (cl.options.version) {
    cl.verdict = CommandLineVerdict::kVersion;
    return cl;
  }
  // None, or 3 to 32 of them; this bound is what makes args[0] below exist.
  if (args.size() != 1 && args.size() != 2) {
    cl.verdict = CommandLineVerdict::kUsage;
    return cl;
  }
  cl.verdict = CommandLineVerdict::kRun;
  cl.config_path = args[0];
  cl.output_switch = args.size() == 2 ? args[1] : "";
  return cl;
}

std::string bad_option_text(const std::string& error) {
  // The error quotes what was typed: host text, cleaned as any other.
  return "kova: " + stderr_host_text(error) + "\nTry 'kova --help'.\n";
}

std::string usage_text(const char* version) {
  std::string t = "\r\n";
  t += std::string(kProductName) + " " + kMakersNotice + "\r\n";
  t += "Velmor New Files lister\r\n";
  t += std::string("Version - ") + version + "\r\n\r\n";
  t += "Error !!\r\n\r\n";
  t += "Usage : KOVA <cfg_file> {/b}\r\n";
  // Seven dashes in CP437, as long as "Usage :" above them.
  t += std::string(7, '\xC4') + "\r\n\r\n";
  t += "        Ex: KOVA c:\\velmor\\kova.cfg\r\n\r\n";
  t += "        /b is optional and to use only you want BIOS output.\r\n";
  return t;
}

std::string too_many_arguments_text() {
  return "\r\nMax of 32 args allowed\r\n";
}

std::string bad_command_line_text(const CommandLine& cl) {
  // Meant for kTooMany and kUsage alone. Under kUsage the count is 0 or at least 3, so the last
  // branch can say "more": three arguments give "(3 given)".
  std::string what =
      cl.verdict == CommandLineVerdict::kTooMany
          ? "more than " + std::to_string(kMaxArguments) + " arguments"
      : cl.arguments == 0 ? std::string("no configuration file given")
                          : "more arguments than the two it takes (" +
                                std::to_string(cl.arguments) + " given)";
  return "kova: bad command line: " + what + "\nTry 'kova --help'.\n";
}

std::string version_text(const char* version_number) {
  return std::string("kova ") + version_number + "\n" + kCopyrightLine +
         "\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute "
         "it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace {

// The usage screen is for someone at a terminal; a crontab that throws
// standard output away hears of the mistake here.
void tell_bad_command_line(const CommandLine& cl) {
  if (!stdout_is_terminal()) write_stderr(bad_command_line_text(cl));
}

}  // namespace

int print_verdict(const CommandLine& cl) {
  switch (cl.verdict) {
    case CommandLineVerdict::kTooMany:
      // The result of the write is dropped, since the status is 1 either way.
      print_dos_text(too_many_arguments_text());
      tell_bad_command_line(cl);
      return 1;
    case CommandLineVerdict::kUsage:
      print_dos_text(usage_text(kProgramVersion));
      tell_bad_command_line(cl);
      return 1;
    case CommandLineVerdict::kHelp:
      return output_status(
          write_stdout(help_text(kProgramVersion, option_table())));
    case CommandLineVerdict::kVersion:
      return output_status(write_stdout(version_text(kVersionNumber)));
    case CommandLineVerdict::kBadOption:
      write_stderr(bad_option_text(cl.error));
      return 1;
    case CommandLineVerdict::kRun:
      break;
  }
  return 0;
}

int print_dos_text(const std::string& cp437) {
  // A file or a pipe gets the CP437 bytes unchanged; only a terminal needs them translated.
  if (!stdout_is_terminal()) return write_stdout(cp437);
  bool utf8 = locale_is_utf8();
  std::string shown;
  for (char ch : cp437) {
    // Where char is signed, 0xC4 is negative and would pass the test below as ASCII; the cast
    // keeps it at 196.
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x80)
      shown += ch;
    else
      shown += utf8 ? cp437_to_utf8(b) : cp437_to_ascii(b);
  }
  return write_stdout(shown);
}

std::string write_error_text(int write_errno) {
  return "kova: write error: " + stderr_host_text(system_reason(write_errno)) +
         "\n";
}

int output_status(int write_errno) {
  if (write_errno == 0) return 0;
  write_stderr(write_error_text(write_errno));
  return 1;
}
