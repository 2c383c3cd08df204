// The run, step by step: command line, set-up, banner, listing, grand totals.
// A step that meets a fatal failure ends the process itself.
#include "run/run.h"

#include <memory>

#include "console/console.h"
#include "console/status_screen.h"
#include "input/area_file.h"
#include "input/calendar.h"
#include "input/config.h"
#include "listing/lister.h"
#include "listing/listing_file.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"
#include "run/command_line.h"

namespace {

// Until now nothing has touched the screen; set-up ends with the box drawn.
void set_up(Lister& lister, const CommandLine& cl, Console& console) {
  lister.totals.byte_count = 0;
  lister.area_number_text.reserve(16);
  lister.read_block = std::make_unique<char[]>(kReadBlockSize);
  {
    FileHandle config_file;
    if (open_for_reading(cl.config_path, config_file) != 0) {
      // The path is the user's own text: no translation for it.
      write_stdout(config_open_error_text(cl.config_path));
      exit_process(1);
    }
    DosTextReader reader;
    dos_text_start(reader, config_file, lister.read_block.get(),
                   kReadBlockSize);
    lister.config = read_config(reader);
    lister.area_file_path = make_area_file_path(lister.config.bbs_directory);
    lister.run_date = read_run_date();
    lister.listing_path = make_listing_path(current_directory());
  }  // the configuration file closes before the screen is cleared
  clear_screen(console);
  lister.areas = load_area_table(lister.paths, lister.area_file_path);
  open_status_screen(*lister.screen, cl.output_switch);
}

}  // namespace

int run(int argc, const char* const* argv) {
  Lister lister;
  CommandLine cl = parse_command_line(argc, argv);
  switch (cl.verdict) {
    case CommandLineVerdict::kTooMany:
      print_dos_text(too_many_arguments_text());
      return 1;
    case CommandLineVerdict::kUsage:
      print_dos_text(usage_text(lister.program_version, true));
      return 1;
    case CommandLineVerdict::kHelp:
      print_dos_text(usage_text(lister.program_version, false));
      return 0;
    case CommandLineVerdict::kVersion:
      print_dos_text(version_text(lister.program_version));
      return 0;
    case CommandLineVerdict::kRun:
      break;
  }

  signals_install();
  static Terminal terminal;  // its exit handler outlives this frame
  terminal_setup(terminal);
  auto console = std::make_unique<Console>();
  if (terminal.usable) console->terminal = &terminal;
  StatusScreen screen{console.get(), !terminal.usable};
  lister.screen = &screen;

  set_up(lister, cl, *console);
  show_banner(screen, lister.program_version);
  write_listing(lister);
  write_grand_totals(lister);
  terminal_restore(terminal, -1);
  return 0;
}
