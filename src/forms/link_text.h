// The web addresses the forms write: a file's download link under
// --link-prefix, and the pieces of --site's URL the feed needs.
#pragma once

#include <string>
#include <string_view>

// Appends `utf8` with every byte outside RFC 3986's unreserved set (letters,
// digits, "-", ".", "_", "~") as %XX.
void append_percent_encoded(std::string& out, std::string_view utf8);
// prefix + area number + "/" + the CP437 name in its percent-encoded UTF-8
// form; empty when the name could leave the area's path ("", "." or "..",
// which a browser would take as a folder of the path however encoded).
std::string download_link(std::string_view prefix, long area_number,
                          std::string_view cp437_name);
// Whether `text` can stand as a URL in a form: printable ASCII without
// blanks, quotes or angle brackets.
bool is_plain_url_text(std::string_view text);
// The host of an http or https URL, in lower case, without user or port;
// empty when the URL is no such URL.
std::string url_host(std::string_view url);
// A URL of a folder with a file's name after it: a "/" between them when
// the URL does not end with one; the name percent-encoded.
std::string url_of_file(std::string_view folder_url, std::string_view name);
// The id of the page's row of an area's k-th entry (from 1): what the
// feed links to when there is no download link.
std::string html_row_id(long area_number, long entry_in_area);
