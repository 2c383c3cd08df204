/*
 * Reads the marks a state file holds and turns them into one listing window per area. The read
 * fills a SinceLastState that the window step then searches by area number, so it has to come
 * first. A file that cannot be used ends in a refusal, while a mark ahead of the run's date only
 * adds a line to the warnings text and the work goes on.
 */
#include "run/since_last_file.h"

#include <cerrno>

#include "console/problem_lines.h"
#include "platform/files.h"
#include "platform/stderr_text.h"

namespace {

// Far above any board's state; a larger file is another file.
constexpr size_t kMaxStateSize = 64 * 1024 * 1024;

Outcome unusable(const std::string& path, const std::string& what, int error) {
  return refusal(state_unusable_line(path, what, error));
}

}  // namespace

Outcome read_since_last_file(const std::string& path,
                             const FileIdentity& config,
                             const FileIdentity& area_file,
                             SinceLastState& state) {
  FileHandle file;
  if (int err = open_for_reading(path, file)) {
    if (err == ENOENT) return {};
    return unusable(path, "", err);
  }
  const FileIdentity read = identity_of(file);
  // Identities are compared before the type check and the read. A file whose identity is not known
  // matches neither input and goes on as a state.
  const char* input = !read.known         ? nullptr
                      : read == config    ? "the configuration file"
                      : read == area_file ? "the file-area file"
                                          : nullptr;
  if (input != nullptr)
    return refusal("kova: --since-last " + stderr_host_text(path) + " is " +
                   input + " of this run\n");
  if (!file.regular) return unusable(path, "it is not a regular file", 0);
  std::string text;
  char block[64 * 1024];
  for (;;) {
    long n = read_some(file, block, sizeof block);
    if (n < 0) return unusable(path, "", errno);
    if (n == 0) break;
    text.append(block, static_cast<size_t>(n));
    // Tested after each block, so the text can pass the limit by at most one block before the file
    // is refused.
    if (text.size() > kMaxStateSize)
      return unusable(path, "it is far too large for one", 0);
  }
  std::string what;
  if (!parse_since_last(text, state, what)) return unusable(path, what, 0);
  return {};
}

void set_area_windows(ListingInputs& inputs, const AreaTable& areas,
                      const SinceLastState& state, const std::string& path,
                      std::string& warnings) {
  inputs.windows.clear();
  for (size_t i = 0; i < areas.records.size(); ++i) {
    long number = static_cast<long>(i) + 1;
    auto at = state.marks.find(number);
    const AreaMark* mark = at == state.marks.end() ? nullptr : &at->second;
    // Every record gets a window, an excluded one too, so windows[i] belongs to records[i], which
    // is area i + 1.
    inputs.windows.push_back(area_window(inputs.run_date,
                                         inputs.config.window_days,
                                         inputs.since_last_bound, mark));
    if (!inputs.windows.back().mark_ahead) continue;
    if (is_excluded(inputs.config, number) ||
        !area_is_selected(inputs.areas, number))
      continue;
    warnings += "kova: the mark of area " + std::to_string(number) + " in " +
                stderr_host_text(path) + ", " + mark_date_text(*mark) +
                ", is after today: the clock went back; the area is read as "
                "on a first run\n";
  }
}
