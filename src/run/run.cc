// The run, step by step: command line, set-up, banner, listing, grand totals,
// end. A step that fails hands its failure up as its Outcome; the run shows
// it and ends with it, here.
#include "run/run.h"

#include <new>

#include "console/console.h"
#include "console/failure_report.h"
#include "console/screen_progress.h"
#include "console/status_box.h"
#include "console/status_screen.h"
#include "forms/forms.h"
#include "forms/link_text.h"
#include "input/area_file.h"
#include "input/calendar.h"
#include "input/config.h"
#include "listing/listing_file.h"
#include "listing/listing_forms.h"
#include "listing/listing_state.h"
#include "output/output_set.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/std_streams.h"
#include "platform/stderr_text.h"
#include "platform/terminal.h"
#include "product.h"
#include "run/command_line.h"
#include "run/options.h"
#include "run/since_last_file.h"

namespace {

// What the run shows: the terminal (when there is one), the console on its
// screen model, and the status box on the console.
struct RunScreen {
  Terminal terminal;
  Console console;
  StatusScreen status;
  bool stdout_taken = false;  // an output of the run goes there
};

// `headless`: standard output carries an output of the run, so no box is
// drawn on it.
void open_run_screen(RunScreen& screen, bool headless) {
  if (!headless) terminal_setup(screen.terminal, kBelowBoxRow);
  if (screen.terminal.usable) screen.console.terminal = &screen.terminal;
  screen.status.console = &screen.console;
  screen.status.headless = !screen.terminal.usable;
  screen.stdout_taken = headless;
}

// The first half of set-up, before anything is drawn: the configuration is
// read and closed.
Outcome read_configuration(const CommandLine& cl, RunScreen& screen,
                           ListingInputs& inputs, FileListShared& shared) {
  FileHandle config_file;
  if (int err = open_for_reading(cl.config_path, config_file)) {
    return failure_of(Failure::kConfigUnopened, cl.config_path, err);
  }
  DosTextReader reader;
  static_assert(kReadBlockSize > kConfigStreamLimit);
  if (!start_config_reader(reader, config_file, shared.read_block.get(),
                           kReadBlockSize))
    return refusal(config_too_long_text(cl.config_path));
  inputs.config = read_config(reader);
  inputs.config_file = config_file.identity;
  std::string warnings =
      config_warnings_text(cl.config_path, inputs.config, cl.options.days >= 0);
  if (!warnings.empty()) tell_problem(screen.status, warnings);
  if (cl.options.days >= 0)
    inputs.config.window_days = static_cast<int16_t>(cl.options.days);
  inputs.areas = cl.options.areas;
  inputs.run_date = read_run_date();
  inputs.new_dates =
      make_new_date_window(inputs.run_date, inputs.config.window_days);
  return {};
}

// The second half: the screen is cleared, the area records are loaded, the
// box is drawn.
Outcome set_up_board(const CommandLine& cl, RunScreen& screen,
                     const ListingInputs& inputs, FileListShared& shared,
                     AreaTable& areas) {
  std::string area_file_path = make_area_file_path(inputs.config.bbs_directory);
  clear_screen(screen.console);
  // No board to list: the old listing stays as it is.
  Outcome loaded = load_area_table(shared.paths, area_file_path, areas);
  open_status_screen(screen.status, cl.output_switch);
  return loaded;
}

// The failure's report: the configuration's on standard output, before any
// box; any other in the box.
void show_failure(RunScreen& screen, const Outcome& failure) {
  if (failure.failure != Failure::kConfigUnopened) {
    show_failure(screen.status, failure);
    return;
  }
  // The path is the user's own text: no translation for it. Standard
  // output may be where a listing was to go: it gets none of this.
  const FailureReport& r = *failure.report;
  if (!screen.stdout_taken) write_stdout(config_open_error_text(r.path));
  // A crontab that throws standard output away still hears of it.
  if (screen.status.headless)
    write_stderr(config_open_stderr_text(r.path, r.error));
}

// The one place a run ends: a failure is shown and its report left on the
// screen. The problems met on the way follow on standard error.
int end_run(RunScreen& screen, const Outcome& outcome) {
  if (outcome.failed()) {
    show_failure(screen, outcome);
    leave_box_standing(screen.status);
  } else {
    terminal_restore(screen.terminal, -1);
  }
  tell_untold_problems(screen.status);
  return outcome.failed() ? 1 : 0;
}

// The name a file output has in its folder, which the site's URL is joined
// with; a stream has none.
std::string file_name_of(const OutputSet& outputs, const char* option) {
  for (const auto& out : outputs.outputs)
    if (out->request.option == option && !out->is_stream())
      return out->request.place.name;
  return "";
}

FormSettings form_settings(const Options& options, const OutputSet& outputs) {
  FormSettings s;
  s.link_prefix = options.link_prefix;
  s.site = options.site;
  s.host = url_host(options.site);
  s.feed_name = file_name_of(outputs, "--atom");
  s.html_name = file_name_of(outputs, "--html");
  s.now = unix_seconds_now();
  return s;
}

// The listing's writer and the other forms, each over its output.
void start_writers(const OutputSet& outputs, const FormSettings& settings,
                   ListingWriter& listing, ListingForms& forms) {
  listing.fd = output_handle(*outputs.outputs[0]).fd;
  for (size_t i = 1; i < outputs.outputs.size(); ++i) {
    const SetOutput& out = *outputs.outputs[i];
    if (out.request.role != OutputRole::kForm) continue;
    const OptionSpec& row =
        option_table()[static_cast<size_t>(out.request.form)];
    forms_add(forms, row.form(output_handle(out).fd, settings), out.file.path);
  }
}

// The state's new text into its output, the last of the set.
Outcome write_state(const OutputSet& outputs, const SinceLastState& marks) {
  const SetOutput& state = *outputs.outputs.back();
  std::string text = render_since_last(marks);
  if (int err = write_all(output_handle(state), text.data(), text.size()))
    return failure_of(Failure::kUnwritten, state.file.path, err);
  return {};
}

// Every writer sends what it holds; the first that fails is named.
Outcome send_writers(const OutputSet& outputs, ListingWriter& listing,
                     ListingForms& forms) {
  if (int err = listing_flush(listing))
    return failure_of(Failure::kUnwritten, outputs.outputs[0]->file.path, err);
  for (int i = 0; i < forms.count; ++i) {
    const Form& form = forms.forms[i];
    if (int err = form.finish(form.state))
      return failure_of(Failure::kUnwritten, forms.paths[i], err);
  }
  return {};
}

// The listing and its other forms, from one reading of the lists: every
// output is prepared before any is committed, the state last of all.
Outcome write_outputs(const CommandLine& cl, const ListingInputs& inputs,
                      AreaTable& areas, FileListShared& shared,
                      OutputSet& outputs, const SinceLastState* marks,
                      RunScreen& screen) {
  if (Outcome opened = outputs_open(outputs); opened.failed()) return opened;
  // Before any area is read: an output over an input would destroy it.
  if (const SetOutput* out = output_that_is(outputs, inputs.config_file))
    return output_is_input(*out, "the configuration file of this run");
  if (const SetOutput* out = output_that_is(outputs, areas.file))
    return output_is_input(*out, "the file-area file of this run");
  shared.outputs = &outputs;
  shared.refuse_list = refuse_output_as_list;
  ListingWriter listing;
  ListingForms forms;
  start_writers(outputs, form_settings(cl.options, outputs), listing, forms);
  Progress progress = screen_progress(screen.status);
  GrandTotals totals;
  // Areas passed over keep their marks.
  SinceLastState next_marks;
  if (marks != nullptr) next_marks = *marks;
  ListingRun run{shared,
                 listing,
                 totals,
                 progress,
                 forms.count > 0 ? &forms : nullptr,
                 marks != nullptr ? &next_marks : nullptr};
  Outcome outcome = write_listing(inputs, areas, run);
  if (!outcome.failed()) {
    write_grand_totals(run);
    outcome = send_writers(outputs, listing, forms);
  }
  // A write that failed may have met the copy's full temporary directory.
  outputs_explain(outputs, outcome);
  if (outcome.failed()) return outcome;
  if (marks != nullptr)
    if (Outcome written = write_state(outputs, next_marks); written.failed())
      return written;
  if (Outcome prepared = outputs_prepare(outputs); prepared.failed())
    return prepared;
  std::string report;
  outcome = outputs_commit(outputs, report);
  if (!report.empty()) tell_problem(screen.status, report);
  return outcome;
}

int list_new_files(const CommandLine& cl,
                   const std::vector<OutputRequest>& requests,
                   RunScreen& screen) {
  // From here on a signal that ends the run says what became of each file.
  OutputSet outputs;
  outputs_place(outputs, requests);
  outputs.waits = {[](void* sink, const std::string& line) {
                     tell_waiting(*static_cast<StatusScreen*>(sink), line);
                   },
                   &screen.status};
  ListingInputs inputs;
  FileListShared shared;
  AreaTable areas;
  inputs.listing_path = outputs.outputs[0]->file.path;
  if (Outcome read = read_configuration(cl, screen, inputs, shared);
      read.failed())
    return end_run(screen, read);
  terminal_take_keys(screen.terminal);
  if (Outcome set_up = set_up_board(cl, screen, inputs, shared, areas);
      set_up.failed())
    return end_run(screen, set_up);
  // The state is read before any area, so that a state that is not
  // kova's leaves every output as it was.
  const bool since_last = !cl.options.since_last.empty();
  SinceLastState marks;
  if (since_last) {
    inputs.since_last_bound = cl.options.days;
    if (Outcome read = read_since_last_file(
            cl.options.since_last, inputs.config_file, areas.file, marks);
        read.failed())
      return end_run(screen, read);
    std::string warnings;
    set_area_windows(inputs, areas, marks, cl.options.since_last, warnings);
    if (!warnings.empty()) tell_problem(screen.status, warnings);
  }
  show_banner(screen.status, kProgramVersion);
  Outcome outcome = write_outputs(cl, inputs, areas, shared, outputs,
                                  since_last ? &marks : nullptr, screen);
  const int status = end_run(screen, outcome);
  // The marks move only with a run whose every output is in place: said
  // after the failure that kept them.
  if (outcome.failed() && since_last)
    write_stderr("kova: " + stderr_host_text(cl.options.since_last) +
                 " is as it was: the next run lists these new files again\n");
  return status;
}

}  // namespace

int run(int argc, const char* const* argv) {
  CommandLine cl = parse_command_line(argc, argv);
  if (cl.verdict != CommandLineVerdict::kRun) return print_verdict(cl);
  std::vector<OutputRequest> requests =
      requested_outputs(cl.options, make_listing_path(current_directory()));
  std::string same = same_file_error(requests);
  if (same.empty()) same = output_place_error(requests);
  if (!same.empty()) {
    write_stderr(bad_option_text(same));
    return 1;
  }
  // Before anything is drawn or created: whatever ends the run from here
  // on leaves the terminal sane and no new file behind.
  signals_install();
  RunScreen screen;
  open_run_screen(screen, writes_stdout(requests));
  try {
    return list_new_files(cl, requests, screen);
  } catch (const std::bad_alloc&) {
    // The one exception a step lets through: by now the listing's new file
    // has gone with the frames that held it.
    terminal_restore(screen.terminal, -1);
    write_stderr("kova: out of memory\n");
    return 1;
  }
}
