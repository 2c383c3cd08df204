#include "run/command_line.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/std_streams.h"
#include "product.h"

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine cl;
  int args = argc - 1;
  if (args > kMaxArguments) {
    cl.verdict = CommandLineVerdict::kTooMany;
    return cl;
  }
  if (args == 1 && std::strcmp(argv[1], "--help") == 0) {
    cl.verdict = CommandLineVerdict::kHelp;
    return cl;
  }
  if (args == 1 && std::strcmp(argv[1], "--version") == 0) {
    cl.verdict = CommandLineVerdict::kVersion;
    return cl;
  }
  if (args != 1 && args != 2) {
    cl.verdict = CommandLineVerdict::kUsage;
    return cl;
  }
  cl.verdict = CommandLineVerdict::kRun;
  cl.config_path = argv[1];
  cl.output_switch = args == 2 ? argv[2] : "";
  return cl;
}

std::string usage_text(const char* version, bool with_error) {
  std::string t = "\r\n";
  t += std::string(kProductName) + " " + kMakersNotice + "\r\n";
  t += "Velmor New Files lister\r\n";
  t += std::string("Version - ") + version + "\r\n\r\n";
  if (with_error) t += "Error !!\r\n\r\n";
  t += "Usage : KOVA <cfg_file> {/b}\r\n";
  t += std::string(7, '\xC4') + "\r\n\r\n";
  t += "        Ex: KOVA c:\\velmor\\kova.cfg\r\n\r\n";
  t += "        /b is optional and to use only you want BIOS output.\r\n";
  if (!with_error)
    t += "\r\n        The manual page tells the rest: man kova\r\n";
  return t;
}

std::string too_many_arguments_text() {
  return "\r\nMax of 32 args allowed\r\n";
}

std::string version_text(const char* version) {
  return std::string(kProductName) + " " + version + "\r\n";
}

int print_verdict(const CommandLine& cl) {
  switch (cl.verdict) {
    case CommandLineVerdict::kTooMany:
      print_dos_text(too_many_arguments_text());
      return 1;
    case CommandLineVerdict::kUsage:
      print_dos_text(usage_text(kProgramVersion, true));
      return 1;
    case CommandLineVerdict::kHelp:
      print_dos_text(usage_text(kProgramVersion, false));
      return 0;
    case CommandLineVerdict::kVersion:
      print_dos_text(version_text(kProgramVersion));
      return 0;
    case CommandLineVerdict::kRun:
      break;
  }
  return 0;
}

void print_dos_text(const std::string& cp437) {
  if (!stdout_is_terminal()) {
    write_stdout(cp437);
    return;
  }
  bool utf8 = locale_is_utf8();
  std::string shown;
  for (char ch : cp437) {
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x80)
      shown += ch;
    else
      shown += utf8 ? cp437_to_utf8(b) : cp437_to_ascii(b);
  }
  write_stdout(shown);
}
