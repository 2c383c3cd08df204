// The seam through which the listing hands its other forms (text, HTML,
// JSON, Atom) what it writes into kova.lst: the header, each area's start,
// each line of a section as kova.lst shows it, each area's totals, the grand
// totals; and, which kova.lst does not show, each area whose list could not
// be read. kova.lst itself keeps its raw copy; the writing pass calls
// `forms_piece` only for a line it wrote, and only when a form is set.
//
// A form is one file that fills in a `Form`. It is handed whole lines: the
// pieces of a read longer than 80 characters, which kova.lst shows as one
// line, are joined here first.
#pragma once

#include <string>
#include <string_view>

#include "input/area_file.h"
#include "listing/entry_line.h"
#include "listing/listing_state.h"
#include "listing/listing_writer.h"

struct FormLine {
  std::string_view text;   // CP437, without its LF
  bool ended = false;      // it had an LF (the last line of a list may not)
  bool new_entry = false;  // an entry line; otherwise a continuation line
  // The line taken apart as an entry line, by the first form that asks
  // (entry_parts), for every form after it.
  mutable EntryParts parts;
  mutable bool parts_made = false;
  // Its date as the calendar's (YYYY-MM-DD), or none, likewise made once.
  mutable char iso_date[10];
  mutable unsigned char iso_date_length = 0;
  mutable bool iso_date_made = false;
  // Whether it holds an ESC anywhere, once asked: 1, 0, or -1 not yet.
  mutable signed char escapes = -1;
};

// Whether the line holds an ESC, which may start an escape sequence; a
// line with none has none in any of its parts.
inline bool line_has_escape(const FormLine& line) {
  if (line.escapes < 0)
    line.escapes = line.text.find('\x1B') != std::string_view::npos;
  return line.escapes != 0;
}

// `line` taken apart as an entry line, once for all the forms.
inline const EntryParts& entry_parts(const FormLine& line) {
  if (!line.parts_made) {
    line.parts = split_entry_line(line.text);
    line.parts_made = true;
  }
  return line.parts;
}

struct FormTotals {
  WideCount files = 0;
  WideCount bytes = 0;
};

struct Form {
  void* state = nullptr;
  void (*header)(void* state, const ListingInputs& inputs) = nullptr;
  void (*area_start)(void* state, long area_number,
                     const AreaRecord& area) = nullptr;
  void (*line)(void* state, const FormLine& line) = nullptr;
  void (*area_end)(void* state, const FormTotals& totals) = nullptr;
  // An area the run meant to list whose file list could not be read, in
  // its place among the areas; `reason` says why. Null: not shown.
  void (*area_not_read)(void* state, long area_number, const AreaRecord& area,
                        std::string_view reason) = nullptr;
  void (*grand_totals)(void* state, const FormTotals& totals) = nullptr;
  // The errno of the first write that failed so far, or 0: a form writes
  // whenever its buffer fills.
  int (*write_error)(void* state) = nullptr;
  // Sends what is left; the errno of the first failed write, or 0.
  int (*finish)(void* state) = nullptr;
  void (*release)(void* state) = nullptr;
};

// At least the forms the option table offers (run/options.cc checks).
constexpr int kMaxForms = 4;

// Owns its forms: each is released with it.
struct ListingForms {
  Form forms[kMaxForms];
  std::string paths[kMaxForms];  // each form's output, as messages name it
  int count = 0;
  // The line being joined from its pieces; reused, so only the longest
  // line a run meets costs memory.
  std::string line;
  bool line_open = false;
  bool line_is_entry = false;
  ListingForms() = default;
  ListingForms(const ListingForms&) = delete;
  ListingForms& operator=(const ListingForms&) = delete;
  ~ListingForms();
};

void forms_add(ListingForms& forms, const Form& form,
               const std::string& path = "");
void forms_header(ListingForms& forms, const ListingInputs& inputs);
void forms_area_start(ListingForms& forms, long area_number,
                      const AreaRecord& area);
// A read of the list that the writing pass wrote into kova.lst, its LF
// kept when it has one; `new_entry` when it was counted as a new entry.
void forms_piece(ListingForms& forms, std::string_view piece, bool new_entry);
void forms_area_end(ListingForms& forms, WideCount files, WideCount bytes);
void forms_area_not_read(ListingForms& forms, long area_number,
                         const AreaRecord& area, std::string_view reason);
void forms_grand_totals(ListingForms& forms, WideCount files, WideCount bytes);
// The first form whose writes have failed so far, as the failure that ends
// the run, naming its output; done when none has. Nothing is sent for it.
Outcome forms_write_failure(const ListingForms& forms);
