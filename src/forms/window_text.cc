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
  return a.dates.first_key == b.dates.first_key &&
         a.since_mark == b.since_mark && a.bounded == b.bounded;
}

std::string days_sentence(const ListingInputs& inputs) {
  return "New files dated " + iso_run_date(inputs.run_date) + " or in the " +
         std::to_string(inputs.config.window_days) + " days before.";
}

std::string window_sentence(const ListingInputs& inputs, const AreaWindow& w) {
  if (!w.since_mark) return days_sentence(inputs);
  std::string mark = mark_date_text(*w.mark);
  if (w.bounded)
    return "New since the last listing, on " + mark + ", but no more than " +
           std::to_string(inputs.since_last_bound) + " days back: dated " +
           window_first_date(w.dates) + " or later.";
  return "New since the last listing, on " + mark + ".";
}

}  // namespace

bool windows_differ(const ListingInputs& inputs) {
  const AreaWindow* first = nullptr;
  for (size_t i = 0; i < inputs.windows.size(); ++i) {
    if (!is_listed(inputs, static_cast<long>(i) + 1)) continue;
    if (first == nullptr)
      first = &inputs.windows[i];
    else if (!same_window(*first, inputs.windows[i]))
      return true;
  }
  return false;
}

std::string listing_window_sentence(const ListingInputs& inputs) {
  if (inputs.windows.empty()) return days_sentence(inputs);
  if (windows_differ(inputs))
    return "New since each area's last listing: the areas were last listed "
           "on different days, and each says which days it shows.";
  for (size_t i = 0; i < inputs.windows.size(); ++i)
    if (is_listed(inputs, static_cast<long>(i) + 1))
      return window_sentence(inputs, inputs.windows[i]);
  return days_sentence(inputs);
}

std::string area_window_sentence(const ListingInputs& inputs, long number) {
  if (inputs.windows.empty()) return days_sentence(inputs);
  return window_sentence(inputs,
                         inputs.windows[static_cast<size_t>(number) - 1]);
}
