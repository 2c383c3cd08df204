// The listing's other forms, each written to a descriptor it does not own.
#pragma once

#include "listing/listing_forms.h"

// kova.lst's own text, as UTF-8 with LF line ends.
Form make_text_form(int fd);
// One self-contained HTML5 page.
Form make_html_form(int fd);
// One JSON document, written as a stream.
Form make_json_form(int fd);
