#include "console/problem_lines.h"

#include <cerrno>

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
std::string tried(std::string_view dos_path, const std::string& host_path,
                  const std::string& why) {
  std::string hint = drive_hint(dos_path);
  return stderr_host_text(host_path) + ": " + why +
         (hint.empty() ? "" : "; " + hint);
}

// The system's words, which a locale could make anything.
std::string system_words(int error) {
  return stderr_host_text(system_reason(error));
}

std::string reason_of(int error) {
  const char* reason = open_failure_reason(error);
  return reason != nullptr ? std::string(": ") + reason : "";
}

}  // namespace

std::string missing_list_line(const ListProblem& p) {
  std::string text =
      "Can't open Files.lst in " + stderr_dos_text(p.area_directory);
  std::string area = "area " + std::to_string(p.area_number);
  if (p.dos_path.empty())
    return line(text, area + ": its record names no file list");
  std::string why = system_words(p.error);
  // It opened: what failed was the copy both passes were to read.
  if (!p.copy_directory.empty())
    why = "cannot copy it into " + stderr_host_text(p.copy_directory) + ": " +
          why;
  return line(text, area + ", " + stderr_dos_text(p.dos_path) + " at " +
                        tried(p.dos_path, p.host_path, why));
}

std::string listing_unopened_line(const FailureReport& p) {
  std::string detail = system_words(p.error);
  if (!p.directory.empty())
    detail = "cannot create a file in " + stderr_host_text(p.directory) + ": " +
             detail;
  if (!p.note.empty()) detail += "; " + p.note;
  return line("Can't open " + stderr_host_text(p.path) +
                  (p.with_reason ? reason_of(p.error) : ""),
              detail);
}

std::string listing_unwritten_line(const std::string& path, int error,
                                   const std::string& note) {
  return line(
      "Can't write " + stderr_host_text(path),
      note.empty() ? system_words(error) : note + ": " + system_words(error));
}

std::string listing_incomplete_line(const std::string& path) {
  return "kova: " + stderr_host_text(path) + " may now be incomplete\n";
}

std::string area_file_unopened_line(const std::string& dos_path,
                                    const std::string& host_path, int error) {
  return line("Can't open " + stderr_dos_text(dos_path) + reason_of(error),
              tried(dos_path, host_path, system_words(error)));
}

std::string no_entry_line_line(long area_number, std::string_view dos_path) {
  return "kova: warning: area " + std::to_string(area_number) +
         ": no line of " + stderr_dos_text(dos_path) +
         " is a file entry (a name, a size and an MM-DD-YY date at columns "
         "25 to 32)\n";
}

std::string state_unusable_line(const std::string& path,
                                const std::string& what, int error) {
  std::string why = error != 0 ? system_words(error) : stderr_host_text(what);
  // A state that was read and is not kova's, or a directory in its place,
  // is removed to start afresh; one the system would not give (no
  // permission, a failing disk) may hold sound marks, which removing it
  // would lose.
  const bool remove = error == 0 || error == EISDIR;
  return "kova: Can't use " + stderr_host_text(path) +
         " as the state of --since-last: " + why +
         (remove ? ". Remove it to start afresh: the next run is then a first "
                   "run.\n"
                 : ".\n");
}
