// The HTML form: one self-contained HTML5 page, readable on a phone, with
// no script. An index of the areas with their counts heads the page; the
// counts are known only at the end, so the index and the sections are
// streamed into two private temporary files and the page is put together
// when the form finishes: head, index, sections, footer. Memory stays flat.
// A section per area with a table of its entries, continuation lines kept
// as lines of the description, ANSI colour shown as colour; every text
// escaped.
#include <cstring>
#include <string>

#include "forms/ansi_colour.h"
#include "forms/form_entry.h"
#include "forms/form_writer.h"
#include "forms/forms.h"
#include "forms/human_size.h"
#include "forms/link_text.h"
#include "forms/window_text.h"
#include "platform/files.h"
#include "product.h"

namespace {

// The 16 colours over the page's two schemes, each at 4.5:1 or more
// against its background.
constexpr char kStyle[] =
    ":root{color-scheme:light dark;--fg:#1a1a1a;--bg:#fff;--rule:#ccc;"
    "--link:#0645ad;--visited:#5a2d91;--muted:#595959}\n"
    "@media (prefers-color-scheme:dark){:root{--fg:#e6e6e6;--bg:#121212;"
    "--rule:#444;--link:#8ab4f8;--visited:#c58af9;--muted:#a8a8a8}}\n"
    "body{font-family:system-ui,sans-serif;line-height:1.4;margin:0 auto;"
    "max-width:72em;padding:0 .6em;color:var(--fg);background:var(--bg)}\n"
    "a{color:var(--link)}a:visited{color:var(--visited)}\n"
    "ul.index{list-style:none;padding:0;display:flex;flex-wrap:wrap;"
    "gap:.2em 1.2em}\n"
    ".not-read,.window{color:var(--muted)}\n"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}\n"
    "th,td{text-align:left;vertical-align:top;padding:.25em .5em;"
    "border-bottom:1px solid var(--rule);overflow-wrap:anywhere}\n"
    "th:nth-child(1){width:9em}th:nth-child(2){width:6em}"
    "th:nth-child(3){width:5.5em}\n"
    "td.size,th:nth-child(2){text-align:right}\n"
    ".totals{font-weight:bold}\n"
    ".label{position:absolute;width:1px;height:1px;overflow:hidden;"
    "clip:rect(0 0 0 0);white-space:nowrap}\n"
    ".b{font-weight:bold}\n"
    ".c0{color:#000}.c1{color:#a40000}.c2{color:#2c6a00}.c3{color:#7a5c00}"
    ".c4{color:#1a3fbf}.c5{color:#8b1a8b}.c6{color:#006a6a}.c7{color:#595959}"
    ".c8{color:#4d4d4d}.c9{color:#c00000}.c10{color:#1d7a1d}"
    ".c11{color:#806600}.c12{color:#0050d0}.c13{color:#a0289e}"
    ".c14{color:#007575}.c15{color:#3a3a3a}\n"
    "@media (prefers-color-scheme:dark){"
    ".c0{color:#9e9e9e}.c1{color:#ff6b6b}.c2{color:#5fd35f}.c3{color:#d7b95a}"
    ".c4{color:#7aa7ff}.c5{color:#e07ae0}.c6{color:#4fd6d6}.c7{color:#d0d0d0}"
    ".c8{color:#b0b0b0}.c9{color:#ff8f8f}.c10{color:#8cf08c}"
    ".c11{color:#ffe066}.c12{color:#a5c4ff}.c13{color:#ff9cff}"
    ".c14{color:#8ff0f0}.c15{color:#fff}}\n"
    "@media (max-width:40em){thead{display:none}tr,td{display:block}"
    "td{border:0;padding:.1em .5em}td.file{font-weight:bold}"
    "td.size,td.date{display:inline-block;padding-right:1em;text-align:left}"
    "tr{border-bottom:1px solid var(--rule);padding:.3em 0}"
    ".label{position:static;width:auto;height:auto;overflow:visible;"
    "clip:auto}}\n"
    "@media print{h2{break-after:avoid}tr{break-inside:avoid}"
    "thead{display:table-header-group}ul.index{display:block}}\n";

struct HtmlForm {
  FormWriter out;  // the page's file
  FileHandle index_file;
  FileHandle sections_file;
  FormWriter index;     // the index's items, into index_file
  FormWriter sections;  // the sections, into sections_file
  std::string link_prefix;
  const ListingInputs* inputs = nullptr;
  bool windows_differ = false;
  std::string bare;  // a name without its escape sequences
  std::string page;  // the next piece of the page, sent whole
  long area_number = 0;
  std::string area_name;  // CP437, for the index
  long entry_in_area = 0;
  bool row_open = false;
  AnsiStyle style;  // the description's colour so far
  const FormByte* bytes = form_bytes(FormEscapes::kMarkup);
  long areas_listed = 0;
  long areas_not_read = 0;
};

// `utf8` onto the page with '&', '<', '"' and, when `gt`, '>' escaped; the
// runs between them go on whole.
void add_escaped(HtmlForm& h, std::string_view utf8, bool gt) {
  size_t run = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    i += markup_plain_run(utf8.substr(i));
    if (i == utf8.size()) break;
    const char* escape;
    switch (utf8[i]) {
      case '&':
        escape = "&amp;";
        break;
      case '<':
        escape = "&lt;";
        break;
      case '>':
        if (!gt) continue;
        escape = "&gt;";
        break;
      case '"':
        escape = "&quot;";
        break;
      default:
        continue;
    }
    h.page.append(utf8.data() + run, i - run);
    h.page += escape;
    run = i + 1;
  }
  h.page.append(utf8.data() + run, utf8.size() - run);
}

// CP437 text, escaped for an element's content or a quoted attribute.
void add_text(HtmlForm& h, std::string_view cp437) {
  append_form_utf8_escaped(h.page, cp437);
}

// A name from the BBS's data (the board's, an area's): its text without
// the escape sequences a sysop may have coloured it with.
void add_name(HtmlForm& h, std::string_view cp437) {
  h.bare.clear();
  append_without_escapes(h.bare, cp437);
  add_text(h, h.bare);
}

// Text that is UTF-8 already (a URL, a sentence of kova's).
void add_utf8(HtmlForm& h, std::string_view utf8) {
  add_escaped(h, utf8, false);
}

void send(HtmlForm& h, FormWriter& to) {
  form_put(to, h.page);
  h.page.clear();
}

// The digits with a comma before each group of three from the right.
void append_grouped(std::string& out, std::string_view d) {
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
}

void add_count(HtmlForm& h, const char* cls, WideCount n) {
  std::string digits(wide_digits(n).text());
  h.page += std::string("<data class=\"") + cls + "\" value=\"" + digits +
            "\">" + digits + "</data>";
}

// A size as a person reads it, the exact bytes kept in the markup.
void add_size(HtmlForm& h, const char* cls, WideCount bytes) {
  h.page += "<data";
  if (cls != nullptr) {
    h.page += " class=\"";
    h.page += cls;
    h.page += '"';
  }
  h.page += " value=\"";
  const WideDigits digits = wide_digits(bytes);
  h.page += digits.text();
  h.page += "\" title=\"";
  append_grouped(h.page, digits.text());
  h.page += " bytes\">";
  char human[kHumanSizeMost];
  h.page.append(human,
                static_cast<size_t>(put_human_size(human, bytes) - human));
  h.page += "</data>";
}

// The digits of `d` grouped as append_grouped groups them, at `p`.
char* put_grouped(char* p, std::string_view d) {
  size_t head = d.size() % 3 == 0 ? 3 : d.size() % 3;
  p = put_bytes(p, d.substr(0, head));
  for (size_t i = head; i < d.size(); i += 3) {
    *p++ = ',';
    std::memcpy(p, d.data() + i, 3);
    p += 3;
  }
  return p;
}

// An entry's size cell, as add_size makes it with no class.
constexpr size_t kSizeCellMost = 56 + 13 + 40 + 9 + 53 + 8 + kHumanSizeMost + 7;
static_assert(kSizeCellMost <= kFormRoomMost);
char* put_size_cell(char* p, WideCount bytes) {
  p = put_literal(p,
                  "</td><td class=\"size\"><span class=\"label\">Size: "
                  "</span><data value=\"");
  char digits[40];
  const size_t n = static_cast<size_t>(put_wide_digits(digits, bytes) - digits);
  p = put_bytes(p, {digits, n});
  p = put_literal(p, "\" title=\"");
  p = put_grouped(p, {digits, n});
  p = put_literal(p, " bytes\">");
  p = put_human_size(p, bytes);
  return put_literal(p, "</data>");
}

void open_temp(HtmlForm& h, FileHandle& file, FormWriter& w) {
  if (int err = open_private_temp(file)) {
    if (h.out.error == 0) h.out.error = err;
    return;
  }
  w.fd = file.fd;
  w.to_disk = false;
}

void header(HtmlForm& h, const ListingInputs& inputs) {
  h.inputs = &inputs;
  h.windows_differ = windows_differ(inputs);
  open_temp(h, h.index_file, h.index);
  open_temp(h, h.sections_file, h.sections);
}

void area_heading(HtmlForm& h, long area_number, const AreaRecord& area,
                  const char* cls) {
  std::string n = std::to_string(area_number);
  h.page +=
      "<section id=\"area-" + n + "\" class=\"" + cls + "\">\n<h2>Area " + n;
  if (!area.area_name.empty()) {
    h.page += ": ";
    add_name(h, area.area_name);
  }
  h.page += "</h2>\n";
}

void area_start(HtmlForm& h, long area_number, const AreaRecord& area) {
  h.area_number = area_number;
  h.area_name = area.area_name;
  h.entry_in_area = 0;
  area_heading(h, area_number, area, "area");
  if (h.windows_differ)
    h.page += "<p class=\"window\">" +
              area_window_sentence(*h.inputs, area_number) + "</p>\n";
  h.page +=
      "<table>\n<thead><tr><th>File</th><th>Size</th><th>Date</th>"
      "<th>Description</th></tr></thead>\n<tbody>\n";
  send(h, h.sections);
}

// The rows go straight into the sections' buffer: the page's string is
// empty between the events.
void close_row(HtmlForm& h) {
  if (!h.row_open) return;
  form_put_literal(h.sections, "</td></tr>\n");
  h.row_open = false;
}

// CP437 text of any length, escaped, into the sections.
void put_text(HtmlForm& h, std::string_view cp437) {
  form_put_text<FormEscapes::kMarkup>(h.sections, cp437, h.bytes);
}

// A description line, its colour spans closed at its end (and opened again
// on the next line, as the colour goes on).
void add_description(HtmlForm& h, std::string_view cp437,
                     const FormLine& line) {
  // No colour so far and none in the line, as nearly always: the text.
  if (h.style.plain() && !line_has_escape(line)) return put_text(h, cp437);
  std::string_view run;
  while (next_ansi_run(cp437, h.style, run)) {
    int colour = shown_colour(h.style);
    bool span = colour >= 0 || h.style.bold;
    if (span) {
      char* p = form_room(h.sections, 24);
      p = put_literal(p, "<span class=\"");
      if (colour >= 0) {
        *p++ = 'c';
        p = put_digits(p, static_cast<uint64_t>(colour));
      }
      if (h.style.bold)
        p = colour >= 0 ? put_literal(p, " b") : put_literal(p, "b");
      form_done(h.sections, put_literal(p, "\">"));
    }
    put_text(h, run);
    if (span) form_put_literal(h.sections, "</span>");
  }
}

void form_line(HtmlForm& h, const FormLine& line) {
  FormWriter& w = h.sections;
  if (!line.new_entry && h.row_open) {
    form_put_literal(w, "<br>");
    add_description(h, trim_blanks(line.text), line);
    return;
  }
  close_row(h);
  ++h.entry_in_area;
  const EntryParts& f = entry_parts(line);
  std::string_view iso_date = line_iso_date(line);
  char* p = form_room(w, 90);
  p = put_literal(p, "<tr class=\"entry\" id=\"a");
  p = put_digits(p, static_cast<uint64_t>(h.area_number));
  *p++ = '-';
  p = put_digits(p, static_cast<uint64_t>(h.entry_in_area));
  form_done(w, put_literal(p, "\"><td class=\"file\">"));
  std::string link;
  if (!h.link_prefix.empty())
    link = download_link(h.link_prefix, h.area_number, f.name);
  if (!link.empty()) {
    h.page += "<a href=\"";
    add_utf8(h, link);
    h.page += "\">";
    send(h, w);
    put_text(h, f.name);
    form_put_literal(w, "</a>");
  } else {
    put_text(h, f.name);
  }
  form_done(w, put_size_cell(form_room(w, kSizeCellMost), f.size));
  form_put_literal(
      w, "</td><td class=\"date\"><span class=\"label\">Date: </span>");
  if (!iso_date.empty()) {
    p = form_room(w, 32);
    p = put_literal(p, "<time datetime=\"");
    p = put_bytes(p, iso_date);
    form_done(w, put_literal(p, "\">"));
    put_text(h, f.date);
    form_put_literal(w, "</time>");
  } else {
    put_text(h, f.date);
  }
  form_put_literal(w, "</td><td class=\"description\">");
  h.style = {};
  add_description(h, f.description, line);
  h.row_open = true;
}

void index_item(HtmlForm& h, long area_number, std::string_view name,
                const std::string& after) {
  std::string n = std::to_string(area_number);
  h.page += "<li><a href=\"#area-" + n + "\">";
  if (name.empty())
    h.page += "Area " + n;
  else
    add_name(h, name);
  h.page += "</a> " + after + "</li>\n";
  send(h, h.index);
}

void area_end(HtmlForm& h, const FormTotals& totals) {
  close_row(h);
  h.page +=
      "</tbody>\n</table>\n<p class=\"totals\">Total files in this area: ";
  add_count(h, "files", totals.files);
  h.page += "; size: ";
  add_size(h, "bytes", totals.bytes);
  h.page += "</p>\n</section>\n";
  send(h, h.sections);
  ++h.areas_listed;
  std::string digits(wide_digits(totals.files).text());
  index_item(h, h.area_number, h.area_name,
             "(<data value=\"" + digits + "\">" + digits + "</data>)");
}

void area_not_read(HtmlForm& h, long area_number, const AreaRecord& area,
                   std::string_view reason) {
  area_heading(h, area_number, area, "area not-read");
  h.page += "<p class=\"not-read\">Its file list could not be read (";
  add_utf8(h, reason);
  h.page += ").</p>\n</section>\n";
  send(h, h.sections);
  ++h.areas_not_read;
  index_item(h, area_number, area.area_name, "(not read)");
}

// The sentence of a run with no new file.
std::string nothing_new(const ListingInputs& in) {
  std::string date = iso_run_date(in.run_date);
  // "In the 0 days up to" would say nothing a reader could follow.
  const std::string in_days =
      in.config.window_days >= 0 && in.config.window_days <= 1
          ? "No new files " + dated_in_window(in) + "."
          : "No new files in the " + std::to_string(in.config.window_days) +
                " days up to " + date + ".";
  if (in.windows.empty() || windows_differ(in))
    return in.windows.empty() ? in_days
                              : "No new files since the areas' last listings.";
  std::string sentence = listing_window_sentence(in);
  // "New since ..." becomes "No new files since ...", its first sentence.
  if (sentence.rfind("New since", 0) == 0)
    return "No new files" + sentence.substr(3, sentence.find(". ") - 2);
  return in_days;
}

void grand_totals(HtmlForm& h, const FormTotals& totals) {
  form_flush(h.index);
  form_flush(h.sections);
  const ListingInputs& inputs = *h.inputs;
  std::string date = iso_run_date(inputs.run_date);
  std::string days = std::to_string(inputs.config.window_days);
  h.page +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>";
  add_name(h, inputs.config.bbs_name);
  h.page += inputs.config.bbs_name.empty() ? "New files" : ": new files";
  h.page += " on " + date;
  if (inputs.windows.empty()) h.page += ", window " + days + " days";
  h.page += "</title>\n<style>\n";
  h.page += kStyle;
  h.page += "</style>\n</head>\n<body>\n<header>\n<h1>New files";
  if (!inputs.config.bbs_name.empty()) {
    h.page += " on ";
    add_name(h, inputs.config.bbs_name);
  }
  h.page +=
      "</h1>\n<p>Listed on <time datetime=\"" + date + "\">" + date + "</time>";
  if (inputs.windows.empty()) {
    h.page +=
        ": the files dated that day or in the <data class=\"window\" "
        "value=\"" +
        days + "\">" + days + "</data> days before.";
  } else {
    h.page += ". ";
    add_utf8(h, listing_window_sentence(inputs));
  }
  h.page += "</p>\n";
  if (totals.files == 0)
    h.page += "<p class=\"nothing\">" + nothing_new(inputs) + "</p>\n";
  h.page += "</header>\n";
  if (h.areas_listed + h.areas_not_read > 0)
    h.page += "<nav aria-label=\"Areas\">\n<ul class=\"index\">\n";
  send(h, h.out);
  form_flush(h.out);
  if (h.out.error == 0 && h.index.error == 0)
    h.out.error = copy_whole_file(h.index_file, h.out.fd);
  if (h.areas_listed + h.areas_not_read > 0) h.page += "</ul>\n</nav>\n";
  h.page += "<main>\n";
  send(h, h.out);
  form_flush(h.out);
  if (h.out.error == 0 && h.sections.error == 0)
    h.out.error = copy_whole_file(h.sections_file, h.out.fd);
  h.page += "</main>\n<footer>\n<p class=\"totals grand\">Total files: ";
  add_count(h, "files", totals.files);
  h.page += "; for a size of ";
  add_size(h, "bytes", totals.bytes);
  h.page += "</p>\n<p>Listing created with ";
  add_text(h, std::string(kProductName) + " " + kProgramVersion);
  h.page += "</p>\n</footer>\n</body>\n</html>\n";
  send(h, h.out);
}

// The page is put together at the end: the index's and the sections'
// files are what it writes into as it goes.
int form_write_error(const HtmlForm& h) {
  if (h.out.error != 0) return h.out.error;
  return h.index.error != 0 ? h.index.error : h.sections.error;
}

int form_finish(HtmlForm& h) {
  int err = form_flush(h.out);
  if (err == 0) err = h.index.error;
  if (err == 0) err = h.sections.error;
  return err;
}

void set_up(HtmlForm& h, const FormSettings& settings) {
  h.link_prefix = settings.link_prefix;
}

}  // namespace

Form make_html_form(int fd, const FormSettings& settings) {
  return make_form<HtmlForm>(fd, settings);
}
