// The HTML form: one self-contained HTML5 page, readable on a phone. A
// section per area with a table of its entries, continuation lines kept as
// lines of the description; every text escaped.
#include <cstdio>
#include <string>

#include "forms/form_entry.h"
#include "forms/form_writer.h"
#include "forms/forms.h"
#include "product.h"

namespace {

constexpr char kStyle[] =
    "body{font-family:system-ui,sans-serif;line-height:1.4;margin:0 auto;"
    "max-width:72em;padding:0 .6em}\n"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}\n"
    "th,td{text-align:left;vertical-align:top;padding:.25em .5em;"
    "border-bottom:1px solid #ccc;overflow-wrap:anywhere}\n"
    "th:nth-child(1){width:9em}th:nth-child(2){width:6em}"
    "th:nth-child(3){width:5.5em}\n"
    "td.size,th:nth-child(2){text-align:right}\n"
    ".totals{font-weight:bold}\n"
    "@media (max-width:40em){thead{display:none}tr,td{display:block}"
    "td{border:0;padding:.1em .5em}td.file{font-weight:bold}"
    "td.size,td.date{display:inline-block;padding-right:1em}"
    "tr{border-bottom:1px solid #ccc;padding:.3em 0}}\n";

struct HtmlForm {
  FormWriter out;
  std::string utf8;
  std::string page;  // the next piece of the page, sent whole
  bool row_open = false;
};

// CP437 text, escaped for an element's content or a quoted attribute.
void add_text(HtmlForm& h, std::string_view cp437) {
  h.utf8.clear();
  append_form_utf8(h.utf8, cp437);
  for (char c : h.utf8) {
    switch (c) {
      case '&':
        h.page += "&amp;";
        break;
      case '<':
        h.page += "&lt;";
        break;
      case '>':
        h.page += "&gt;";
        break;
      case '"':
        h.page += "&quot;";
        break;
      default:
        h.page += c;
    }
  }
}

void send(HtmlForm& h) {
  form_put(h.out, h.page);
  h.page.clear();
}

void add_number(HtmlForm& h, const char* cls, WideCount n) {
  WideDigits d = wide_digits(n);
  std::string digits(d.text());
  h.page += std::string("<data class=\"") + cls + "\" value=\"" + digits +
            "\">" + digits + "</data>";
}

void header(HtmlForm& h, const ListingInputs& inputs) {
  std::string date = iso_run_date(inputs.run_date);
  std::string days = std::to_string(inputs.config.window_days);
  h.page +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>";
  add_text(h, inputs.config.bbs_name);
  h.page += inputs.config.bbs_name.empty() ? "New files" : ": new files";
  h.page += " on " + date + ", window " + days + " days</title>\n<style>\n";
  h.page += kStyle;
  h.page += "</style>\n</head>\n<body>\n<header>\n<h1>New files";
  if (!inputs.config.bbs_name.empty()) {
    h.page += " on ";
    add_text(h, inputs.config.bbs_name);
  }
  h.page += "</h1>\n<p>Listed on <time datetime=\"" + date + "\">" + date +
            "</time>: the files dated that day or in the <data "
            "class=\"window\" value=\"" +
            days + "\">" + days + "</data> days before.</p>\n</header>\n";
  h.page += "<main>\n";
  send(h);
}

void area_start(HtmlForm& h, long area_number, const AreaRecord& area) {
  std::string n = std::to_string(area_number);
  h.page += "<section id=\"area-" + n + "\" class=\"area\">\n<h2>Area " + n;
  if (!area.area_name.empty()) {
    h.page += ": ";
    add_text(h, area.area_name);
  }
  h.page +=
      "</h2>\n<table>\n<thead><tr><th>File</th><th>Size</th><th>Date</th>"
      "<th>Description</th></tr></thead>\n<tbody>\n";
  send(h);
}

void close_row(HtmlForm& h) {
  if (!h.row_open) return;
  h.page += "</td></tr>\n";
  h.row_open = false;
}

void form_line(HtmlForm& h, const FormLine& line) {
  if (line.new_entry || !h.row_open) {
    close_row(h);
    EntryFields f = split_entry_line(line.text);
    h.page += "<tr class=\"entry\"><td class=\"file\">";
    add_text(h, f.name);
    h.page += "</td><td class=\"size\">" + std::to_string(f.size) +
              "</td><td class=\"date\">";
    if (!f.iso_date.empty()) {
      h.page += "<time datetime=\"" + f.iso_date + "\">";
      add_text(h, f.date);
      h.page += "</time>";
    } else {
      add_text(h, f.date);
    }
    h.page += "</td><td class=\"description\">";
    add_text(h, f.description);
    h.row_open = true;
  } else {
    h.page += "<br>";
    add_text(h, trim_blanks(line.text));
  }
  send(h);
}

void area_end(HtmlForm& h, const FormTotals& totals) {
  close_row(h);
  h.page +=
      "</tbody>\n</table>\n<p class=\"totals\">Total files in this area: ";
  add_number(h, "files", totals.files);
  h.page += "; octets: ";
  add_number(h, "bytes", totals.bytes);
  h.page += "</p>\n</section>\n";
  send(h);
}

void grand_totals(HtmlForm& h, const FormTotals& totals) {
  h.page += "</main>\n<footer>\n<p class=\"totals grand\">Total files: ";
  add_number(h, "files", totals.files);
  h.page += "; for a size of ";
  add_number(h, "bytes", totals.bytes);
  h.page += " octets</p>\n<p>Listing created with ";
  add_text(h, std::string(kProductName) + " " + kProgramVersion);
  h.page += "</p>\n</footer>\n</body>\n</html>\n";
  send(h);
}

}  // namespace

Form make_html_form(int fd) { return make_form<HtmlForm>(fd); }
