// The Atom form: one feed, streamed through libxml2's xmlTextWriter, an
// entry per new entry line with its continuation lines as its content.
// The feed's head and end go through the writer call by call; the entries,
// many thousands of the same few elements, are escaped here and written
// past the writer into the form's buffer, in the very bytes its own calls
// would give (libxml2 2.9's escapes and its indent of two).
#include "forms/form_atom.h"

#include <libxml/xmlwriter.h>

#include <cstring>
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

// Each CP437 byte's UTF-8 percent-encoded, as append_percent_encoded has
// it: at most three bytes of UTF-8, each as %XX.
struct PercentByte {
  char text[15];
  unsigned char length;
};
static_assert(sizeof(PercentByte) == 16);

struct AtomForm {
  FormWriter out;
  FormSettings settings;
  xmlTextWriterPtr xml = nullptr;
  long area_number = 0;
  long entry_in_area = 0;
  std::string area_title;  // " in " and the area's name, escaped
  bool entry_open = false;
  std::string page_url;  // the page's URL and "#", or empty
  std::string bare;      // scratch: CP437 without escapes
  // Each entry's first bytes: "  <entry>\n    <id>tag:", the host escaped
  // and ",".
  std::string entry_head;
  std::string page_href;  // page_url escaped for an attribute
  // The writer has written all it holds, and is in the state its raw
  // writes leave it in: the entries go straight to `out`.
  bool writer_aside = false;
  const FormByte* bytes = form_bytes(FormEscapes::kMarkup);
  const PercentByte* percent = nullptr;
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

// What xmlTextWriterWriteString does to an element's text (libxml2 2.9's
// xmlEncodeSpecialChars); an attribute's value has its line breaks and
// TABs as references as well.
enum : unsigned char { kPlain, kText, kAttribute };
struct XmlEscapes {
  unsigned char kind[256] = {};
  const char* as[256] = {};
};
constexpr XmlEscapes make_escapes() {
  XmlEscapes e;
  auto set = [&e](unsigned char b, unsigned char kind, const char* as) {
    e.kind[b] = kind;
    e.as[b] = as;
  };
  set('<', kText, "&lt;");
  set('>', kText, "&gt;");
  set('&', kText, "&amp;");
  set('"', kText, "&quot;");
  set('\r', kText, "&#13;");
  set('\n', kAttribute, "&#10;");
  set('\t', kAttribute, "&#9;");
  return e;
}
constexpr XmlEscapes kEscapes = make_escapes();

void append_escaped(std::string& out, std::string_view utf8,
                    bool attribute = false) {
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  const char* run = p;
  for (; p != end; ++p) {
    p += markup_plain_run(std::string_view(p, static_cast<size_t>(end - p)));
    if (p == end) break;
    const auto b = static_cast<unsigned char>(*p);
    if (kEscapes.kind[b] == kPlain ||
        (kEscapes.kind[b] == kAttribute && !attribute))
      continue;
    out.append(run, static_cast<size_t>(p - run));
    out += kEscapes.as[b];
    run = p + 1;
  }
  out.append(run, static_cast<size_t>(p - run));
}

// CP437 text as the entries show it, escaped onto `out`.
void append_text(AtomForm& a, std::string& out, std::string_view cp437) {
  a.bare.clear();
  append_without_escapes(a.bare, cp437);
  // That UTF-8 holds no byte below 0x20 but TAB: nothing for xml_safe.
  append_form_utf8_escaped(out, a.bare);
}

// The entries are many thousands of the same few elements: they go to
// `out` past the writer, which is first brought to where its own raw
// writes would leave it (the feed's open tag closed, no indent before what
// follows) and made to send what it holds.
void set_writer_aside(AtomForm& a) {
  if (a.writer_aside) return;
  xmlTextWriterWriteRawLen(a.xml, x(""), 0);
  xmlTextWriterFlush(a.xml);
  a.writer_aside = true;
}

// CP437 text as the entries show it, without its escape sequences,
// escaped into `out`.
void put_text(AtomForm& a, std::string_view cp437, const FormLine& line) {
  if (!line_has_escape(line))
    return form_put_text<FormEscapes::kMarkup>(a.out, cp437, a.bytes);
  AnsiStyle style;
  std::string_view run;
  while (next_ansi_run(cp437, style, run))
    form_put_text<FormEscapes::kMarkup>(a.out, run, a.bytes);
}

const PercentByte* percent_bytes() {
  static const auto table = [] {
    struct Table {
      PercentByte of[256];
    } t{};
    const FormByte* utf8 = form_bytes(FormEscapes::kNone);
    for (int b = 0; b < 256; ++b) {
      std::string encoded;
      append_percent_encoded(encoded, {utf8[b].text, utf8[b].length});
      std::memcpy(t.of[b].text, encoded.data(), encoded.size());
      t.of[b].length = static_cast<unsigned char>(encoded.size());
    }
    return t;
  }();
  return table.of;
}

void put_percent_encoded(AtomForm& a, std::string_view cp437) {
  constexpr size_t kPiece = kFormRoomMost / sizeof(PercentByte);
  while (!cp437.empty()) {
    const size_t n = cp437.size() < kPiece ? cp437.size() : kPiece;
    char* p = form_room(a.out, sizeof(PercentByte) * n);
    for (size_t i = 0; i < n; ++i) {
      const PercentByte& b = a.percent[static_cast<unsigned char>(cp437[i])];
      std::memcpy(p, &b, sizeof b);
      p += b.length;
    }
    form_done(a.out, p);
    cp437.remove_prefix(n);
  }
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
  a.area_title.clear();
  if (!area.area_name.empty()) {
    a.area_title = " in ";
    append_text(a, a.area_title, area.area_name);
    if (a.area_title.size() == 4) a.area_title.clear();
  }
  a.entry_in_area = 0;
}

void close_entry(AtomForm& a) {
  if (!a.entry_open) return;
  form_put_literal(a.out, "</content>\n  </entry>\n");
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
  FormWriter& w = a.out;
  if (!line.new_entry && a.entry_open) {
    form_put_char(w, '\n');
    put_text(a, trim_blanks(line.text), line);
    return;
  }
  set_writer_aside(a);
  close_entry(a);
  ++a.entry_in_area;
  const EntryParts& f = entry_parts(line);
  const FormSettings& s = a.settings;
  std::string_view iso_date = line_iso_date(line);
  std::string odd_day;
  if (iso_date.empty()) iso_date = odd_day = entry_day(f);
  form_put(w, a.entry_head);
  char* p = form_room(w, 80);
  p = put_bytes(p, iso_date.substr(0, 40));
  *p++ = ':';
  p = put_digits(p, static_cast<uint64_t>(a.area_number));
  form_done(w, put_literal(p, "/"));
  put_percent_encoded(a, f.name);
  form_put_literal(w, "</id>\n    <title>");
  put_text(a, f.name, line);
  form_put(w, a.area_title);
  p = form_room(w, 80);
  p = put_literal(p, "</title>\n    <updated>");
  p = put_bytes(p, iso_date.substr(0, 40));
  form_done(w, put_literal(p, "T00:00:00Z</updated>\n"));
  std::string href;
  if (!s.link_prefix.empty())
    href = download_link(s.link_prefix, a.area_number, f.name);
  if (!href.empty()) {
    std::string link = "    <link href=\"";
    append_escaped(link, href, true);
    link += "\"/>\n";
    form_put(w, link);
  } else if (!a.page_href.empty()) {
    form_put_literal(w, "    <link href=\"");
    form_put(w, a.page_href);
    p = form_room(w, 64);
    *p++ = 'a';
    p = put_digits(p, static_cast<uint64_t>(a.area_number));
    *p++ = '-';
    p = put_digits(p, static_cast<uint64_t>(a.entry_in_area));
    form_done(w, put_literal(p, "\"/>\n"));
  }
  form_put_literal(w, "    <content type=\"text\">");
  put_text(a, f.description, line);
  a.entry_open = true;
}

void area_end(AtomForm& a, const FormTotals&) { close_entry(a); }

void grand_totals(AtomForm& a, const FormTotals&) {
  xmlTextWriterEndDocument(a.xml);
  xmlTextWriterFlush(a.xml);
}

void set_up(AtomForm& a, const FormSettings& settings) {
  a.settings = settings;
  a.percent = percent_bytes();
  if (!settings.html_name.empty())
    a.page_url = url_of_file(settings.site, settings.html_name) + "#";
  append_escaped(a.page_href, a.page_url, true);
  a.entry_head = "  <entry>\n    <id>";
  append_escaped(a.entry_head, "tag:" + settings.host + ",");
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
