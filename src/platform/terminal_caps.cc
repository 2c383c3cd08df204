// The capability table (tmux keeps its own in tty-term.c). Nothing else in
// kova includes term.h: it defines a macro for every capability's long name.
#include "platform/terminal_caps.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Last: see above.
#include <term.h>

namespace {

struct CapName {
  Cap cap;
  const char* name;
};

constexpr CapName kCapNames[] = {
    {kCup, "cup"},     {kClear, "clear"}, {kSgr0, "sgr0"},   {kBold, "bold"},
    {kBlink, "blink"}, {kSetaf, "setaf"}, {kSetab, "setab"}, {kSetf, "setf"},
    {kSetb, "setb"},   {kCivis, "civis"}, {kCnorm, "cnorm"}, {kInd, "ind"},
};
static_assert(std::size(kCapNames) == kCapCount);

// setaf and setab count colours in ANSI order (red before blue); the DOS
// order of an attribute is blue, green, cyan, red, magenta, brown, grey.
// setf and setb already count in the DOS order.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// tputs hands out one byte at a time with no context of its own.
std::string* g_sink = nullptr;

int put_byte(int c) {
  g_sink->push_back(static_cast<char>(c));
  return c;
}

void put_string(std::string& out, const char* cap, int affected) {
  if (cap == nullptr || *cap == '\0') return;
  g_sink = &out;
  ::tputs(cap, affected, put_byte);
}

// Padding ("$<5>") is for real serial terminals; tputs would send it as
// runs of NUL bytes to every emulator that keeps the entry.
std::string load_cap(const char* name) {
  const char* s = ::tigetstr(name);
  // Absent or cancelled; reads as nothing to send.
  if (s == nullptr || s == reinterpret_cast<char*>(static_cast<intptr_t>(-1)))
    return "";
  std::string cap;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    cap.push_back(*p);
  }
  return cap;
}

bool no_color() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

}  // namespace

bool caps_load(TermCaps& c) {
  int err = 0;
  if (::setupterm(nullptr, STDOUT_FILENO, &err) != 0 || err != 1) return false;
  c = TermCaps{};
  for (const CapName& n : kCapNames) c.caps[n.cap] = load_cap(n.name);
  if (!caps_has(c, kCup)) return false;
  c.entry_rows = std::max(::tigetnum("lines"), 0);
  c.entry_cols = std::max(::tigetnum("cols"), 0);
  c.ansi_colour = caps_has(c, kSetaf) && caps_has(c, kSetab);
  c.colour = !no_color() && ::tigetnum("colors") >= 8 &&
             (c.ansi_colour || (caps_has(c, kSetf) && caps_has(c, kSetb)));
  c.corner_scrolls = ::tigetflag("am") > 0 && ::tigetflag("xenl") <= 0;
  return true;
}

bool caps_has(const TermCaps& c, Cap cap) { return !c.caps[cap].empty(); }

void caps_put(std::string& out, const TermCaps& c, Cap cap, int affected) {
  put_string(out, c.caps[cap].c_str(), affected);
}

void caps_put_move(std::string& out, const TermCaps& c, int row, int col) {
  put_string(out, ::tiparm(c.caps[kCup].c_str(), row, col), 1);
}

void caps_put_colour(std::string& out, const TermCaps& c, bool background,
                     int dos) {
  if (c.ansi_colour)
    put_string(
        out,
        ::tiparm(c.caps[background ? kSetab : kSetaf].c_str(), kAnsiOfDos[dos]),
        1);
  else
    put_string(out, ::tiparm(c.caps[background ? kSetb : kSetf].c_str(), dos),
               1);
}
