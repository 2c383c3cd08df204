#include "listing/listing_forms.h"

namespace {

void send_line(ListingForms& f, std::string_view text, bool ended,
               bool new_entry) {
  FormLine line;
  line.text = text;
  line.ended = ended;
  line.new_entry = new_entry;
  for (int i = 0; i < f.count; ++i) f.forms[i].line(f.forms[i].state, line);
}

void emit_line(ListingForms& f, bool ended) {
  send_line(f, f.line, ended, f.line_is_entry);
  f.line.clear();
  f.line_open = false;
}

}  // namespace

ListingForms::~ListingForms() {
  for (int i = 0; i < count; ++i) forms[i].release(forms[i].state);
}

void forms_add(ListingForms& forms, const Form& form, const std::string& path) {
  forms.paths[forms.count] = path;
  forms.forms[forms.count++] = form;
}

void forms_header(ListingForms& f, const ListingInputs& inputs) {
  for (int i = 0; i < f.count; ++i) f.forms[i].header(f.forms[i].state, inputs);
}

void forms_area_start(ListingForms& f, long area_number,
                      const AreaRecord& area) {
  for (int i = 0; i < f.count; ++i)
    f.forms[i].area_start(f.forms[i].state, area_number, area);
}

void forms_piece(ListingForms& f, std::string_view piece, bool new_entry) {
  bool ended = !piece.empty() && piece.back() == '\n';
  // A whole line, as nearly every one is, is handed on where it lies.
  if (!f.line_open && ended)
    return send_line(f, piece.substr(0, piece.size() - 1), true, new_entry);
  // A piece that follows one without an LF goes on the same line, as it
  // does in kova.lst, whatever it holds.
  if (!f.line_open) {
    f.line_open = true;
    f.line_is_entry = new_entry;
  }
  if (ended) piece.remove_suffix(1);
  f.line.append(piece);
  if (ended) emit_line(f, true);
}

void forms_area_end(ListingForms& f, WideCount files, WideCount bytes) {
  // The last line of a list may have no LF: the section's end ends it.
  if (f.line_open) emit_line(f, false);
  FormTotals totals{files, bytes};
  for (int i = 0; i < f.count; ++i)
    f.forms[i].area_end(f.forms[i].state, totals);
}

void forms_area_not_read(ListingForms& f, long area_number,
                         const AreaRecord& area, std::string_view reason) {
  for (int i = 0; i < f.count; ++i)
    if (f.forms[i].area_not_read != nullptr)
      f.forms[i].area_not_read(f.forms[i].state, area_number, area, reason);
}

void forms_grand_totals(ListingForms& f, WideCount files, WideCount bytes) {
  FormTotals totals{files, bytes};
  for (int i = 0; i < f.count; ++i)
    f.forms[i].grand_totals(f.forms[i].state, totals);
}

Outcome forms_write_failure(const ListingForms& f) {
  for (int i = 0; i < f.count; ++i)
    if (int err = f.forms[i].write_error(f.forms[i].state))
      return failure_of(Failure::kUnwritten, f.paths[i], err);
  return {};
}
