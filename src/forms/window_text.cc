/*
 * Words the days a listing covers, from the run date and the windows in the inputs. The sentence
 * for the whole listing comes from one pass over the listed areas, which compares each window that
 * reaches back to a mark with the first such window. If they agree, that window is spelled out; if
 * not, a general sentence leaves the days to the areas' own sentences. Without a mark, the wording
 * falls back to the configured number of days.
 */
#include "forms/window_text.h"

#include "forms/form_entry.h"
#include "listing/area_selection.h"
#include "listing/since_last.h"

namespace {

bool is_listed(const ListingInputs& inputs, long number) {
  return !is_excluded(inputs.config, number) &&
         area_is_selected(inputs.areas, number);
}

bool same_window(const AreaWindow& a, const AreaWindow& b) {
  // The bounded flag counts even when the first day is the same, because it selects another
  // sentence.
  return a.dates.first_key == b.dates.first_key &&
         a.since_mark == b.since_mark && a.bounded == b.bounded;
}

std::string days_sentence(const ListingInputs& inputs) {
  return "New files " + dated_in_window(inputs) + ".";
}

std::string window_sentence(const ListingInputs& inputs, const AreaWindow& w) {
  // The mark is dereferenced only past this return, so a window without one needs no mark set.
  if (!w.since_mark) return days_sentence(inputs);
  std::string mark = mark_date_text(*w.mark);
  if (w.bounded)
    return "New since the last listing, on " + mark + ", but no more than " +
           std::to_string(inputs.since_last_bound) + " days back: dated " +
           window_first_date(w.dates) + " or later.";
  return "New since the last listing, on " + mark + ".";
}

}  // namespace

namespace {

// The listed areas' windows that reach back to a mark, told apart: the
// first one met, whether another differs, and whether any area has the
// first run's window.
struct MarkedWindows {
  // Points into the inputs' windows, so it holds only while that vector stays unchanged.
  const AreaWindow* first = nullptr;
  bool differ = false;
  bool first_runs = false;
};

MarkedWindows marked_windows(const ListingInputs& inputs) {
  MarkedWindows m;
  for (size_t i = 0; i < inputs.windows.size(); ++i) {
    if (!is_listed(inputs, static_cast<long>(i) + 1)) continue;
    const AreaWindow& w = inputs.windows[i];
    // A window without a mark never makes the areas differ; it only adds the second sentence about
    // areas not listed before.
    if (!w.since_mark)
      m.first_runs = true;
    else if (m.first == nullptr)
      m.first = &w;
    else if (!same_window(*m.first, w))
      m.differ = true;
  }
  return m;
}

}  // namespace

std::string dated_in_window(const ListingInputs& inputs) {
  std::string dated = "dated " + iso_run_date(inputs.run_date);
  const int days = inputs.config.window_days;
  if (days == 0) return dated;
  if (days == 1) return dated + " or the day before";
  return dated + " or in the " + std::to_string(days) + " days before";
}

bool windows_differ(const ListingInputs& inputs) {
  return marked_windows(inputs).differ;
}

std::string listing_window_sentence(const ListingInputs& inputs) {
  MarkedWindows m = marked_windows(inputs);
  // Also the way out when there are no windows at all, as the pass then finds nothing.
  if (m.first == nullptr) return days_sentence(inputs);
  if (m.differ)
    return "New since each area's last listing: the areas were last listed "
           "on different days, and each says which days it shows.";
  std::string sentence = window_sentence(inputs, *m.first);
  if (m.first_runs)
    sentence += " An area not listed before shows the files " +
                dated_in_window(inputs) + ".";
  return sentence;
}

std::string area_window_sentence(const ListingInputs& inputs, long number) {
  if (inputs.windows.empty()) return days_sentence(inputs);
  // Areas count from 1, so area 1 is windows[0]; the number must lie in 1 to windows.size().
  return window_sentence(inputs,
                         inputs.windows[static_cast<size_t>(number) - 1]);
}
