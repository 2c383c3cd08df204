// The lines standard error carries for the problems of a run: the text the
// screen shows first, then, in parentheses, what the screen has no room
// for (what was tried, and the system's own reason). Each line starts with
// "kova: " and ends with LF; no control byte of the data reaches it.
#pragma once

#include <string>
#include <string_view>

#include "progress.h"

std::string missing_list_line(const ListProblem& problem);
std::string listing_unopened_line(const FailureReport& unopened);
// `note`, when given, says what could not be written ("no room for its
// new copy in /var/tmp") before the system's reason.
std::string listing_unwritten_line(const std::string& path, int error,
                                   const std::string& note = "");
std::string listing_incomplete_line(const std::string& path);
std::string area_file_unopened_line(const std::string& dos_path,
                                    const std::string& host_path, int error);
// The warning for a list of which no line is an entry line.
std::string no_entry_line_line(long area_number, std::string_view dos_path);
// A --since-last state that is not kova's, and how to start afresh; one
// the system would not give (`error`), and no word of removing it.
std::string state_unusable_line(const std::string& path,
                                const std::string& what, int error);
