// The terminfo capabilities a frame uses, loaded once into a table with the
// facts about the terminal that follow from them. Every string is ready to
// send; an absent one is empty and sends nothing.
#pragma once

#include <string>

enum Cap {
  kCup,
  kClear,
  kSgr0,
  kBold,
  kBlink,
  kSetaf,
  kSetab,
  kSetf,
  kSetb,
  kCivis,
  kCnorm,
  kInd,
  kCapCount
};

struct TermCaps {
  std::string caps[kCapCount];
  bool colour = false;
  bool ansi_colour = false;     // setaf/setab, else setf/setb
  bool corner_scrolls = false;  // writing the bottom-right cell scrolls
  int entry_rows = 0;           // the entry's own size; 0 when it has none
  int entry_cols = 0;
};

// Reads the entry for TERM on standard output. False when nothing may be
// drawn: no entry, or one without cursor addressing.
bool caps_load(TermCaps& c);
bool caps_has(const TermCaps& c, Cap cap);
// Appends the bytes of `cap`; `affected` is the number of lines it touches.
void caps_put(std::string& out, const TermCaps& c, Cap cap, int affected = 1);
// The cursor to (row, col), from 0 at the top-left corner.
void caps_put_move(std::string& out, const TermCaps& c, int row, int col);
// A foreground or background colour, counted in the DOS order.
void caps_put_colour(std::string& out, const TermCaps& c, bool background,
                     int dos);
