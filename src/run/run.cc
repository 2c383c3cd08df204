// The run, step by step: command line, set-up, banner, listing, grand totals,
// end. A step that fails has shown its report already; the run ends here.
#include "run/run.h"

#include "console/console.h"
#include "console/screen_progress.h"
#include "console/status_screen.h"
#include "input/area_file.h"
#include "input/calendar.h"
#include "input/config.h"
#include "listing/listing_file.h"
#include "listing/listing_state.h"
#include "platform/files.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"
#include "product.h"
#include "run/command_line.h"

namespace {

// What the run shows: the terminal (when there is one), the console on its
// screen model, and the status box on the console.
struct RunScreen {
  Terminal terminal;
  Console console;
  StatusScreen status;
};

void open_run_screen(RunScreen& screen) {
  terminal_setup(screen.terminal);
  if (screen.terminal.usable) screen.console.terminal = &screen.terminal;
  screen.status.console = &screen.console;
  screen.status.headless = !screen.terminal.usable;
}

// Reads the configuration (and closes it) before the screen is cleared;
// ends with the box drawn. False when the configuration cannot be opened.
bool set_up(const CommandLine& cl, RunScreen& screen, ListingInputs& inputs,
            FileListShared& shared, AreaTable& areas) {
  std::string area_file_path;
  {
    FileHandle config_file;
    if (open_for_reading(cl.config_path, config_file) != 0) {
      // The path is the user's own text: no translation for it.
      write_stdout(config_open_error_text(cl.config_path));
      return false;
    }
    DosTextReader reader;
    dos_text_start(reader, config_file, shared.read_block.get(),
                   kReadBlockSize);
    inputs.config = read_config(reader);
    area_file_path = make_area_file_path(inputs.config.bbs_directory);
    inputs.run_date = read_run_date();
    inputs.listing_path = make_listing_path(current_directory());
  }
  clear_screen(screen.console);
  areas = load_area_table(shared.paths, area_file_path);
  open_status_screen(screen.status, cl.output_switch);
  return true;
}

// The one place a run ends: a failure leaves its report on the screen.
int end_run(RunScreen& screen, Outcome outcome) {
  if (outcome == Outcome::kFailed) {
    leave_box_standing(screen.status);
    return 1;
  }
  terminal_restore(screen.terminal, -1);
  return 0;
}

}  // namespace

int run(int argc, const char* const* argv) {
  CommandLine cl = parse_command_line(argc, argv);
  if (cl.verdict != CommandLineVerdict::kRun) return print_verdict(cl);

  RunScreen screen;
  open_run_screen(screen);
  ListingInputs inputs;
  FileListShared shared;
  AreaTable areas;
  if (!set_up(cl, screen, inputs, shared, areas)) return 1;
  show_banner(screen.status, kProgramVersion);
  Progress progress = screen_progress(screen.status);
  GrandTotals totals;
  Outcome outcome = write_listing(inputs, areas, shared, totals, progress);
  if (outcome == Outcome::kDone)
    outcome = write_grand_totals(inputs, totals, progress);
  return end_run(screen, outcome);
}
