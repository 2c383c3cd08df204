// The JSON form: one document, written as a stream through RapidJSON's
// Writer, so that memory stays flat however many entries a board has.
// Sizes and totals are exact: 128-bit sums go out as their digits.
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

#include "forms/form_entry.h"
#include "forms/form_writer.h"
#include "forms/forms.h"
#include "product.h"

namespace {

// RapidJSON's output stream over the form's writer.
struct JsonStream {
  typedef char Ch;
  FormWriter* out;
  void Put(char c) { form_put_char(*out, c); }
  void Flush() {}
};

struct JsonForm {
  FormWriter out;
  JsonStream stream{&out};
  rapidjson::Writer<JsonStream> json{stream};
  std::string utf8;
  bool entry_open = false;
};

void key(JsonForm& j, const char* name) { j.json.Key(name); }

void text(JsonForm& j, std::string_view cp437) {
  j.utf8.clear();
  append_form_utf8(j.utf8, cp437);
  j.json.String(j.utf8.data(), static_cast<rapidjson::SizeType>(j.utf8.size()));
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
  j.json.StartObject();
  key(j, "generator");
  j.json.String((std::string(kProductName) + " " + kProgramVersion).c_str());
  key(j, "bbs_name");
  text(j, inputs.config.bbs_name);
  key(j, "run_date");
  j.json.String(date.c_str());
  key(j, "window_days");
  j.json.Int(inputs.config.window_days);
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
  key(j, "entries");
  j.json.StartArray();
}

void close_entry(JsonForm& j) {
  if (!j.entry_open) return;
  j.json.EndArray();
  j.json.EndObject();
  j.entry_open = false;
}

void form_line(JsonForm& j, const FormLine& line) {
  if (line.new_entry || !j.entry_open) {
    close_entry(j);
    EntryFields f = split_entry_line(line.text);
    j.json.StartObject();
    key(j, "name");
    text(j, f.name);
    key(j, "size");
    j.json.Int64(f.size);
    key(j, "date");
    text(j, f.date);
    key(j, "iso_date");
    if (!f.iso_date.empty())
      j.json.String(f.iso_date.c_str());
    else
      j.json.Null();
    key(j, "description");
    j.json.StartArray();
    text(j, f.description);
    j.entry_open = true;
  } else {
    text(j, trim_blanks(line.text));
  }
}

void area_end(JsonForm& j, const FormTotals& totals) {
  close_entry(j);
  j.json.EndArray();
  key(j, "totals");
  totals_object(j, totals);
  j.json.EndObject();
}

void grand_totals(JsonForm& j, const FormTotals& totals) {
  j.json.EndArray();
  key(j, "totals");
  totals_object(j, totals);
  j.json.EndObject();
  form_put_char(j.out, '\n');
}

}  // namespace

Form make_json_form(int fd) { return make_form<JsonForm>(fd); }
