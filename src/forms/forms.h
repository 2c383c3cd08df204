// The listing's other forms, each written to a descriptor it does not own.
#pragma once

#include "forms/form_writer.h"
#include "listing/listing_forms.h"

// kova.lst's own text, as UTF-8 with LF line ends.
Form make_text_form(int fd, const FormSettings& settings = {});
// One self-contained HTML5 page; each file links to the settings'
// link_prefix, its area number, "/" and its name, when the prefix is set.
Form make_html_form(int fd, const FormSettings& settings = {});
// One JSON document, written as a stream; each entry's "url" as above.
Form make_json_form(int fd, const FormSettings& settings = {});
// The Atom feed (RFC 4287) of the window's new entries.
Form make_atom_form(int fd, const FormSettings& settings);
