#include "forms/form_writer.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"

namespace {

struct Utf8Table {
  char text[256][4] = {};
  unsigned char length[256] = {};
};

Utf8Table make_table() {
  Utf8Table t;
  for (int b = 0; b < 256; ++b) {
    const char* s = cp437_to_utf8(static_cast<uint8_t>(b));
    if (b == '\t') s = "\t";
    // The screen shows 0xFF blank; the code page has it as a no-break space.
    if (b == 0xFF) s = "\xC2\xA0";
    size_t n = std::strlen(s);
    std::memcpy(t.text[b], s, n);
    t.length[b] = static_cast<unsigned char>(n);
  }
  return t;
}

const Utf8Table& table() {
  static const Utf8Table t = make_table();
  return t;
}

}  // namespace

void form_put(FormWriter& w, std::string_view bytes) {
  // An empty view's data may be null, which memcpy must not be given.
  while (!bytes.empty()) {
    if (w.used == kFormBufferSize) form_flush(w);
    size_t n = std::min(bytes.size(), kFormBufferSize - w.used);
    std::memcpy(w.buf.get() + w.used, bytes.data(), n);
    w.used += n;
    bytes.remove_prefix(n);
  }
}

int form_flush(FormWriter& w) {
  if (w.used != 0 && w.error == 0)
    w.error = write_all_fd(w.fd, w.buf.get(), w.used);
  w.used = 0;
  return w.error;
}

void append_form_utf8(std::string& out, std::string_view cp437) {
  const Utf8Table& t = table();
  for (char c : cp437) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F)
      out += c;
    else
      out.append(t.text[b], t.length[b]);
  }
}
