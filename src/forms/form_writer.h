// The way out of a form other than kova.lst: bytes through a buffer to a
// descriptor, the first failed write remembered; and the one rule by which
// CP437 text becomes UTF-8 in every form.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "listing/listing_forms.h"
#include "listing/listing_writer.h"

// The fuzz build's is small, so that its short inputs fill it many times.
#ifndef KOVA_FORM_BUFFER_SIZE
#define KOVA_FORM_BUFFER_SIZE (64 * 1024)
#endif
constexpr size_t kFormBufferSize = KOVA_FORM_BUFFER_SIZE;

struct FormWriter {
  int fd = -1;  // not owned: the output's file, or standard output
  std::unique_ptr<char[]> buf = std::make_unique<char[]>(kFormBufferSize);
  size_t used = 0;
  int error = 0;  // errno of the first failed write
};

void form_put(FormWriter& w, std::string_view bytes);
// Sends what the buffer holds; the errno of the first failed write, or 0.
int form_flush(FormWriter& w);
inline void form_put_char(FormWriter& w, char c) {
  if (w.used == kFormBufferSize) form_flush(w);
  w.buf[w.used++] = c;
}

// The one factory of the forms: a `State` made with new, writing to `fd`
// through its `out`. Its events are the functions `header`, `area_start`,
// `line`, `area_end` and `grand_totals` that take a `State&` first, found
// beside the state type (in its file's own namespace). Every form finishes
// and is released alike.
template <class State>
Form make_form(int fd) {
  auto* state = new State;
  state->out.fd = fd;
  Form f;
  f.state = state;
  f.header = [](void* s, const ListingInputs& inputs) {
    header(*static_cast<State*>(s), inputs);
  };
  f.area_start = [](void* s, long area_number, const AreaRecord& area) {
    area_start(*static_cast<State*>(s), area_number, area);
  };
  f.line = [](void* s, const FormLine& line) {
    form_line(*static_cast<State*>(s), line);
  };
  f.area_end = [](void* s, const FormTotals& totals) {
    area_end(*static_cast<State*>(s), totals);
  };
  f.grand_totals = [](void* s, const FormTotals& totals) {
    grand_totals(*static_cast<State*>(s), totals);
  };
  f.finish = [](void* s) { return form_flush(static_cast<State*>(s)->out); };
  f.release = [](void* s) { delete static_cast<State*>(s); };
  return f;
}

// CP437 to UTF-8 as the forms show it: 0x20 to 0xFF through the code
// page's table (0x7F as the house glyph), TAB kept, every other byte below
// 0x20 as its glyph, so that no control byte reaches a form.
void append_form_utf8(std::string& out, std::string_view cp437);
