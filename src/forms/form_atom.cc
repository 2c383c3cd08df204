// The Atom form: one feed, streamed through libxml2's xmlTextWriter, an
// entry per new entry line with its continuation lines as its content.
#include "forms/form_atom.h"

#include <libxml/xmlwriter.h>

#include <string>

#include "forms/ansi_colour.h"
#include "forms/form_entry.h"
#include "forms/form_writer.h"
#include "forms/forms.h"
#include "forms/link_text.h"
#include "forms/window_text.h"
#include "listing/file_list.h"
#include "platform/clock.h"
#include "product.h"

namespace {

constexpr char kAtomNamespace[] = "http://www.w3.org/2005/Atom";

struct AtomForm {
  FormWriter out;
  FormSettings settings;
  xmlTextWriterPtr xml = nullptr;
  long area_number = 0;
  std::string area_name;  // UTF-8
  long entry_in_area = 0;
  bool entry_open = false;
  std::string bare;  // scratch: CP437 without escapes
  ~AtomForm() {
    if (xml != nullptr) xmlFreeTextWriter(xml);
  }
};

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// The UTF-8 the forms give CP437 holds no character that XML 1.0 cannot;
// a byte below 0x20 but TAB and LF (which only kova puts there) would be
// one, and is replaced all the same.
void xml_safe(std::string& utf8) {
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') c = '?';
}

void element(AtomForm& a, const char* name, const std::string& utf8) {
  xmlTextWriterWriteElement(a.xml, x(name), x(utf8.c_str()));
}

void link(AtomForm& a, const char* rel, const std::string& href) {
  xmlTextWriterStartElement(a.xml, x("link"));
  if (rel != nullptr) xmlTextWriterWriteAttribute(a.xml, x("rel"), x(rel));
  xmlTextWriterWriteAttribute(a.xml, x("href"), x(href.c_str()));
  xmlTextWriterEndElement(a.xml);
}

std::string utf8_of(AtomForm& a, std::string_view cp437) {
  a.bare.clear();
  append_without_escapes(a.bare, cp437);
  std::string out;
  append_form_utf8(out, a.bare);
  xml_safe(out);
  return out;
}

int write_out(void* context, const char* bytes, int n) {
  form_put(*static_cast<FormWriter*>(context), {bytes, static_cast<size_t>(n)});
  return n;
}

void header(AtomForm& a, const ListingInputs& inputs) {
  xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(
      write_out, [](void*) { return 0; }, &a.out, nullptr);
  a.xml = xmlNewTextWriter(buffer);
  xmlTextWriterSetIndent(a.xml, 1);
  xmlTextWriterSetIndentString(a.xml, x("  "));
  xmlTextWriterStartDocument(a.xml, "1.0", "UTF-8", nullptr);
  xmlTextWriterStartElementNS(a.xml, nullptr, x("feed"), x(kAtomNamespace));
  const FormSettings& s = a.settings;
  std::string name = utf8_of(a, inputs.config.bbs_name);
  if (name.empty()) name = "New files";
  element(a, "id", s.site);
  element(a, "title", name);
  element(a, "subtitle", listing_window_sentence(inputs));
  element(a, "updated", utc_rfc3339(s.now));
  xmlTextWriterStartElement(a.xml, x("author"));
  element(a, "name", name);
  xmlTextWriterEndElement(a.xml);
  if (!s.feed_name.empty()) link(a, "self", url_of_file(s.site, s.feed_name));
  if (!s.html_name.empty())
    link(a, "alternate", url_of_file(s.site, s.html_name));
  xmlTextWriterStartElement(a.xml, x("generator"));
  xmlTextWriterWriteAttribute(a.xml, x("version"), x(kProgramVersion + 1));
  xmlTextWriterWriteString(a.xml, x(kProductName));
  xmlTextWriterEndElement(a.xml);
}

void area_start(AtomForm& a, long area_number, const AreaRecord& area) {
  a.area_number = area_number;
  a.area_name = utf8_of(a, area.area_name);
  a.entry_in_area = 0;
}

void close_entry(AtomForm& a) {
  if (!a.entry_open) return;
  xmlTextWriterEndElement(a.xml);  // content
  xmlTextWriterEndElement(a.xml);  // entry
  a.entry_open = false;
}

// The date an id and `updated` stand on: the entry's own, or, for a day
// its month has not (04-31), the month's last day, so that the id is
// still the same from run to run.
std::string entry_day(const EntryParts& f) {
  std::string iso_date = entry_iso_date(f);
  if (!iso_date.empty()) return iso_date;
  const EntryDate& d = f.read_date;
  int year = full_year_of_list_year(d.year);
  int day = d.day < 1 ? 1 : d.day;
  while (day > 28 && !is_calendar_date(year, d.month, day)) --day;
  return iso_date_text(year < 0 ? 0 : year, d.month, day);
}

void form_line(AtomForm& a, const FormLine& line) {
  if (!line.new_entry && a.entry_open) {
    xmlTextWriterWriteString(a.xml, x("\n"));
    xmlTextWriterWriteString(a.xml,
                             x(utf8_of(a, trim_blanks(line.text)).c_str()));
    return;
  }
  close_entry(a);
  ++a.entry_in_area;
  const EntryParts& f = entry_parts(line);
  const FormSettings& s = a.settings;
  std::string day = entry_day(f);
  std::string name = utf8_of(a, f.name);
  xmlTextWriterStartElement(a.xml, x("entry"));
  element(a, "id", atom_entry_id(s.host, day, a.area_number, f.name));
  element(a, "title", a.area_name.empty() ? name : name + " in " + a.area_name);
  element(a, "updated", day + "T00:00:00Z");
  std::string href;
  if (!s.link_prefix.empty())
    href = download_link(s.link_prefix, a.area_number, f.name);
  if (href.empty() && !s.html_name.empty())
    href = url_of_file(s.site, s.html_name) + "#" +
           html_row_id(a.area_number, a.entry_in_area);
  if (!href.empty()) link(a, nullptr, href);
  xmlTextWriterStartElement(a.xml, x("content"));
  xmlTextWriterWriteAttribute(a.xml, x("type"), x("text"));
  xmlTextWriterWriteString(a.xml, x(utf8_of(a, f.description).c_str()));
  a.entry_open = true;
}

void area_end(AtomForm& a, const FormTotals&) { close_entry(a); }

void grand_totals(AtomForm& a, const FormTotals&) {
  xmlTextWriterEndDocument(a.xml);
  xmlTextWriterFlush(a.xml);
}

void set_up(AtomForm& a, const FormSettings& settings) {
  a.settings = settings;
}

}  // namespace

std::string atom_entry_id(const std::string& host, const std::string& date,
                          long area_number, std::string_view cp437_name) {
  std::string utf8;
  append_form_utf8(utf8, cp437_name);
  std::string id =
      "tag:" + host + "," + date + ":" + std::to_string(area_number) + "/";
  append_percent_encoded(id, utf8);
  return id;
}

Form make_atom_form(int fd, const FormSettings& settings) {
  return make_form<AtomForm>(fd, settings);
}
