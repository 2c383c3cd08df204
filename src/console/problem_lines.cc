#include "console/problem_lines.h"

#include "console/status_screen.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"
#include "platform/stderr_text.h"

namespace {

std::string line(const std::string& text, const std::string& detail) {
  return "kova: " + text + " (" + detail + ")\n";
}

// What was tried, with the hint that an unset drive variable sent the path
// to the host's root.
std::string tried(const std::string& dos_path, const std::string& host_path,
                  const std::string& why) {
  std::string hint = drive_hint(dos_path);
  return stderr_host_text(host_path) + ": " + why +
         (hint.empty() ? "" : "; " + hint);
}

std::string reason_of(int error) {
  const char* reason = open_failure_reason(error);
  return reason != nullptr ? std::string(": ") + reason : "";
}

}  // namespace

std::string missing_list_line(const ListProblem& p) {
  std::string why = p.is_the_listing ? "it is the listing being written"
                                     : system_reason(p.error);
  return line("Can't open Files.lst in " + stderr_dos_text(*p.area_directory),
              "area " + std::to_string(p.area_number) + ", " +
                  stderr_dos_text(*p.dos_path) + " at " +
                  (p.is_the_listing ? stderr_host_text(p.host_path) + ": " + why
                                    : tried(*p.dos_path, p.host_path, why)));
}

std::string listing_unopened_line(const ListingProblem& p) {
  std::string detail = system_reason(p.error);
  if (!p.directory.empty())
    detail = "cannot create a file in " + stderr_host_text(p.directory) + ": " +
             detail;
  if (!p.note.empty()) detail += "; " + p.note;
  return line("Can't open " + stderr_host_text(p.path) +
                  (p.with_reason ? reason_of(p.error) : ""),
              detail);
}

std::string listing_unwritten_line(const std::string& path, int error) {
  return line("Can't write " + stderr_host_text(path), system_reason(error));
}

std::string listing_incomplete_line(const std::string& path) {
  return "kova: " + stderr_host_text(path) + " may now be incomplete\n";
}

std::string area_file_unopened_line(const std::string& dos_path,
                                    const std::string& host_path, int error) {
  return line("Can't open " + stderr_dos_text(dos_path) + reason_of(error),
              tried(dos_path, host_path, system_reason(error)));
}
