// The text form: kova.lst's bytes as UTF-8 with LF line ends. Its header,
// titles, trailers and totals come from the same writers as kova.lst's,
// into a buffer that is turned over after each piece.
#include <string>

#include "forms/form_writer.h"
#include "forms/forms.h"
#include "forms/window_text.h"
#include "listing/area_section.h"
#include "listing/listing_file.h"

namespace {

struct TextForm {
  FormWriter out;
  ListingWriter layout;  // never flushed: each piece is far below its size
  RunDate run_date;
  const ListingInputs* inputs = nullptr;
  bool windows_differ = false;
  std::string utf8;
  const FormByte* bytes = form_bytes(FormEscapes::kNone);
};

// kova.lst's CR LF is an LF here; any other CR is a byte of the data.
void send_layout(TextForm& t) {
  std::string_view bytes(t.layout.buf.get(), t.layout.used);
  t.utf8.clear();
  size_t run = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n')
      continue;
    append_form_utf8(t.utf8, bytes.substr(run, i - run));
    t.utf8 += '\n';
    run = i + 2;
  }
  append_form_utf8(t.utf8, bytes.substr(run));
  form_put(t.out, t.utf8);
  t.layout.used = 0;
}

void header(TextForm& t, const ListingInputs& inputs) {
  t.run_date = inputs.run_date;
  t.inputs = &inputs;
  write_header(t.layout);
  send_layout(t);
  // With --since-last the listing says which days it shows; without it the
  // text is kova.lst's, byte for byte.
  if (inputs.windows.empty()) return;
  t.windows_differ = windows_differ(inputs);
  form_put(t.out, listing_window_sentence(inputs) + "\n\n");
}

void area_start(TextForm& t, long area_number, const AreaRecord& area) {
  write_section_title(t.layout, area_number, area.area_name);
  send_layout(t);
  if (t.windows_differ)
    form_put(t.out, area_window_sentence(*t.inputs, area_number) + "\n\n");
}

void form_line(TextForm& t, const FormLine& line) {
  form_put_text<FormEscapes::kNone>(t.out, line.text, t.bytes);
  if (line.ended) form_put_char(t.out, '\n');
}

void area_end(TextForm& t, const FormTotals& totals) {
  write_section_trailer(t.layout, totals.files, totals.bytes, t.run_date);
  send_layout(t);
}

void grand_totals(TextForm& t, const FormTotals& totals) {
  GrandTotals g;
  g.file_count = totals.files;
  g.byte_count = totals.bytes;
  write_grand_total_lines(t.layout, g);
  send_layout(t);
}

}  // namespace

Form make_text_form(int fd, const FormSettings& settings) {
  return make_form<TextForm>(fd, settings);
}
