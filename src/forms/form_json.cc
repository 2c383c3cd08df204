// The JSON form: one document, written as a stream through RapidJSON's
// Writer, so that memory stays flat however many entries a board has.
// Sizes and totals are exact: 128-bit sums go out as their digits. The
// areas whose lists could not be read follow the areas: they are kept
// until then, one small record an area.
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/ansi_colour.h"
#include "forms/form_entry.h"
#include "forms/form_writer.h"
#include "forms/forms.h"
#include "forms/link_text.h"
#include "listing/since_last.h"
#include "product.h"

namespace {

// RapidJSON's output stream over the form's writer.
struct JsonStream {
  typedef char Ch;
  FormWriter* out;
  void Put(char c) { form_put_char(*out, c); }
  void Flush() {}
};

// The format of the document, in its schema's $id too.
constexpr int kJsonFormatVersion = 2;

struct NotRead {
  long number = 0;
  std::string name, dos_path, reason;  // CP437, CP437, UTF-8
};

struct JsonForm {
  FormWriter out;
  JsonStream stream{&out};
  rapidjson::Writer<JsonStream> json{stream};
  std::string link_prefix;
  const ListingInputs* inputs = nullptr;
  long area_number = 0;
  bool entry_open = false;
  // The entry's lines as written, given after its plain lines: their
  // strings as the document has them, a comma between.
  std::string raw;
  std::vector<NotRead> not_read;
  const FormByte* bytes = form_bytes(FormEscapes::kJson);
};

// Whether any of the eight bytes of `w` is '"', '\\' or below 0x20. A byte
// is zero, after the XOR, or below 0x20 as it is, where its top bit
// borrows and its own top bit is clear; the lowest such byte always shows.
bool word_needs_escape(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kTops = 0x8080808080808080;
  const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
  return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
          ((w - kOnes * 0x20) & ~w)) &
         kTops;
}

struct EscapedBytes {
  bool of[256] = {};
  constexpr EscapedBytes() {
    for (int c = 0; c < 0x20; ++c) of[c] = true;
    of[static_cast<unsigned char>('"')] = of[static_cast<unsigned char>('\\')] =
        true;
  }
};
constexpr EscapedBytes kEscaped;

// `utf8` quoted and escaped as RapidJSON's Writer escapes a string: '"',
// '\\' and the bytes below 0x20, every other byte as it is. Runs with none
// of them are found eight bytes at a time and go on whole.
void put_quoted(FormWriter& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  form_put_char(out, '"');
  size_t run = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    for (uint64_t w;
         utf8.size() - i >= 8 &&
         (std::memcpy(&w, utf8.data() + i, 8), !word_needs_escape(w));)
      i += 8;
    if (i == utf8.size()) break;
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!kEscaped.of[c]) continue;
    form_put(out, utf8.substr(run, i - run));
    run = i + 1;
    char escape[6] = {'\\', static_cast<char>(c), 0, 0, 0, 0};
    size_t length = 2;
    switch (c) {
      case '"':
      case '\\':
        break;
      case '\b':
        escape[1] = 'b';
        break;
      case '\t':
        escape[1] = 't';
        break;
      case '\n':
        escape[1] = 'n';
        break;
      case '\f':
        escape[1] = 'f';
        break;
      case '\r':
        escape[1] = 'r';
        break;
      default:
        escape[1] = 'u';
        escape[2] = escape[3] = '0';
        escape[4] = kHex[c >> 4];
        escape[5] = kHex[c & 0xF];
        length = 6;
    }
    form_put(out, std::string_view(escape, length));
  }
  form_put(out, utf8.substr(run));
  form_put_char(out, '"');
}

// A string, or a key, written here straight into the form's buffer: the
// Writer is given its place only, so that it puts the comma or colon
// before it and counts it, and none of its bytes one at a time.
void utf8_text(JsonForm& j, std::string_view utf8) {
  j.json.RawValue("", 0, rapidjson::kStringType);
  put_quoted(j.out, utf8);
}

// One of the document's own keys, which need no escape.
void key(JsonForm& j, std::string_view name) {
  j.json.RawValue("", 0, rapidjson::kStringType);
  form_put_char(j.out, '"');
  form_put(j.out, name);
  form_put_char(j.out, '"');
}

// CP437 text as its UTF-8 string, made and escaped in one pass straight
// into the form's buffer. That UTF-8 holds no byte below 0x20 but TAB, so
// TAB, '"' and '\\' are all there is to escape, as put_quoted would.
void put_text(JsonForm& j, std::string_view cp437) {
  form_put_char(j.out, '"');
  form_put_text<FormEscapes::kJson>(j.out, cp437, j.bytes);
  form_put_char(j.out, '"');
}

void text(JsonForm& j, std::string_view cp437) {
  j.json.RawValue("", 0, rapidjson::kStringType);
  put_text(j, cp437);
}

// The text without the escape sequences a sysop may have coloured it with,
// run by run.
void put_text_without_escapes(JsonForm& j, std::string_view cp437) {
  form_put_char(j.out, '"');
  AnsiStyle style;
  std::string_view run;
  while (next_ansi_run(cp437, style, run))
    form_put_text<FormEscapes::kJson>(j.out, run, j.bytes);
  form_put_char(j.out, '"');
}

// A description line: without its escapes here, as written in "raw". The
// entry's object is written here, not by the Writer, which has been given
// its place only.
void description_line(JsonForm& j, std::string_view cp437, bool first,
                      const FormLine& line) {
  const size_t at = j.raw.size();
  if (!first) j.raw += ',';
  j.raw += '"';
  append_form_text<FormEscapes::kJson>(j.raw, cp437, j.bytes);
  j.raw += '"';
  // With no escape sequence in it, the line is its raw string.
  if (!line_has_escape(line))
    return form_put(j.out, std::string_view(j.raw).substr(at));
  if (!first) form_put_char(j.out, ',');
  put_text_without_escapes(j, cp437);
}

void wide(JsonForm& j, WideCount n) {
  WideDigits digits = wide_digits(n);
  std::string_view text = digits.text();
  j.json.RawValue(text.data(), text.size(), rapidjson::kNumberType);
}

void totals_object(JsonForm& j, const FormTotals& t) {
  j.json.StartObject();
  key(j, "files");
  wide(j, t.files);
  key(j, "bytes");
  wide(j, t.bytes);
  j.json.EndObject();
}

void header(JsonForm& j, const ListingInputs& inputs) {
  std::string date = iso_run_date(inputs.run_date);
  j.inputs = &inputs;
  j.json.StartObject();
  key(j, "format_version");
  j.json.Int(kJsonFormatVersion);
  key(j, "generator");
  utf8_text(j, (std::string(kProductName) + " " + kProgramVersion).c_str());
  key(j, "bbs_name");
  text(j, inputs.config.bbs_name);
  key(j, "run_date");
  utf8_text(j, date.c_str());
  key(j, "window_days");
  j.json.Int(inputs.config.window_days);
  key(j, "since_last");
  j.json.Bool(!inputs.windows.empty());
  key(j, "areas");
  j.json.StartArray();
}

void area_start(JsonForm& j, long area_number, const AreaRecord& area) {
  j.json.StartObject();
  key(j, "number");
  j.json.Int64(area_number);
  key(j, "name");
  text(j, area.area_name);
  key(j, "directory");
  text(j, area.area_directory);
  j.area_number = area_number;
  // The days the area's entries were taken from, and its mark.
  key(j, "window");
  j.json.StartObject();
  const ListingInputs& in = *j.inputs;
  const AreaWindow* w = in.windows.empty()
                            ? nullptr
                            : &in.windows[static_cast<size_t>(area_number) - 1];
  key(j, "first_date");
  utf8_text(j, window_first_date(
                   w ? w->dates
                     : make_new_date_window(in.run_date, in.config.window_days))
                   .c_str());
  key(j, "mark");
  if (w != nullptr && w->mark != nullptr)
    utf8_text(j, mark_date_text(*w->mark).c_str());
  else
    j.json.Null();
  key(j, "since_mark");
  j.json.Bool(w != nullptr && w->since_mark);
  j.json.EndObject();
  key(j, "entries");
  j.json.StartArray();
}

void close_entry(JsonForm& j) {
  if (!j.entry_open) return;
  form_put_literal(j.out, "],\"raw\":[");
  form_put(j.out, j.raw);
  form_put_literal(j.out, "]}");
  j.entry_open = false;
}

// An entry as the Writer would write its object, in the form's buffer: the
// Writer puts the comma before it and counts it as one value.
void form_line(JsonForm& j, const FormLine& line) {
  if (!line.new_entry && j.entry_open) {
    description_line(j, trim_blanks(line.text), false, line);
    return;
  }
  close_entry(j);
  const EntryParts& f = entry_parts(line);
  std::string_view iso_date = line_iso_date(line);
  j.json.RawValue("", 0, rapidjson::kObjectType);
  form_put_literal(j.out, "{\"name\":");
  put_text(j, f.name);
  char* p = form_room(j.out, 64);
  p = put_literal(p, ",\"size\":");
  if (f.size < 0) *p++ = '-';
  p = put_digits(p, f.size < 0 ? 0 - static_cast<uint64_t>(f.size)
                               : static_cast<uint64_t>(f.size));
  form_done(j.out, put_literal(p, ",\"date\":"));
  put_text(j, f.date);
  p = form_room(j.out, 32);
  p = put_literal(p, ",\"iso_date\":");
  if (iso_date.empty()) {
    p = put_literal(p, "null");
  } else {
    *p++ = '"';
    p = put_bytes(p, iso_date);
    *p++ = '"';
  }
  form_done(j.out, p);
  if (!j.link_prefix.empty()) {
    form_put_literal(j.out, ",\"url\":");
    std::string url = download_link(j.link_prefix, j.area_number, f.name);
    if (url.empty())
      form_put_literal(j.out, "null");
    else
      put_quoted(j.out, url);
  }
  form_put_literal(j.out, ",\"description\":[");
  j.raw.clear();
  description_line(j, f.description, true, line);
  j.entry_open = true;
}

void area_end(JsonForm& j, const FormTotals& totals) {
  close_entry(j);
  j.json.EndArray();
  key(j, "totals");
  totals_object(j, totals);
  j.json.EndObject();
}

void area_not_read(JsonForm& j, long area_number, const AreaRecord& area,
                   std::string_view reason) {
  j.not_read.push_back(
      {area_number, std::string(area.area_name),
       std::string(area.file_list_path),
       "its file list could not be read: " + std::string(reason)});
}

void grand_totals(JsonForm& j, const FormTotals& totals) {
  j.json.EndArray();
  key(j, "not_read");
  j.json.StartArray();
  for (const NotRead& n : j.not_read) {
    j.json.StartObject();
    key(j, "number");
    j.json.Int64(n.number);
    key(j, "name");
    text(j, n.name);
    key(j, "dos_path");
    text(j, n.dos_path);
    key(j, "reason");
    utf8_text(j, n.reason);
    j.json.EndObject();
  }
  j.json.EndArray();
  key(j, "totals");
  totals_object(j, totals);
  j.json.EndObject();
  form_put_char(j.out, '\n');
}

void set_up(JsonForm& j, const FormSettings& settings) {
  j.link_prefix = settings.link_prefix;
}

}  // namespace

Form make_json_form(int fd, const FormSettings& settings) {
  return make_form<JsonForm>(fd, settings);
}
