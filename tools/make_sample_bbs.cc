// make_sample_bbs: writes a Velmor BBS's file areas onto the host disk, the
// way a sysop's DOS drive folder holds them, for trying kova out and for
// timing it.
//
// The sample board is small and hand-made: a dozen areas whose file lists
// carry new, old, last year's and last century's entries, plus the awkward
// cases a real board has (a skipped area, an excluded one, a missing list,
// a Ctrl-Z, names stored in other case than the records spell them). The
// large board is synthetic and sized by the command line.
//
// Dates are counted back from today's local date, so a run of kova on the
// same day sees the same new files; everything else comes from a fixed seed.

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "input/area_layout.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: make_sample_bbs <dir> [--areas N] [--lines M] [--new-every K]\n"
    "                       [--new-percent P]\n"
    "\n"
    "Writes a Velmor BBS under <dir>: the folder <dir>/drive_c stands for\n"
    "drive C:, with the file-area file C:\\BBS\\MWORK\\FAREA.DAT and the\n"
    "areas' file lists, and <dir>/kova.cfg for it (window 7 days). Files\n"
    "already there are overwritten. Prints the environment kova needs,\n"
    "KOVA_DRIVE_C=<absolute path of <dir>/drive_c>.\n"
    "\n"
    "With no size option: the sample board, 12 areas with realistic lists;\n"
    "area 7 is skipped, area 10 excluded by kova.cfg, area 11 has no list.\n"
    "\n"
    "Any size option makes a large synthetic board instead:\n"
    "  --areas N      N areas (default 500)\n"
    "  --lines M      M lines in every file list (default 4000)\n"
    "  --new-every K  areas 1, 1+K, 1+2K, ... hold new entries, dated today\n"
    "                 or yesterday; all other entries are old (default 10)\n"
    "  --new-percent P  in those areas, P in 100 entries are new, the first\n"
    "                 always (default: one in 16)\n";

constexpr char kCrLf[] = "\r\n";  // DOS text, lists and configuration alike
constexpr int kWindowDays = 7;

// ---------------------------------------------------------------------------
// Dates

struct Date {
  int year;  // full year
  int month;
  int day;
};

Date today_local() {
  std::time_t now = std::time(nullptr);
  std::tm tm = *std::localtime(&now);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Date days_before(Date from, int days) {
  std::tm tm = {};
  tm.tm_year = from.year - 1900;
  tm.tm_mon = from.month - 1;
  tm.tm_mday = from.day - days;
  tm.tm_hour = 12;  // clear of any daylight-saving jump
  tm.tm_isdst = -1;
  std::mktime(&tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// MM-DD-YY, the list's date column.
std::string list_date(Date d) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", d.month % 100, d.day % 100,
                d.year % 100);
  return text;
}

// ---------------------------------------------------------------------------
// File-list lines

// An entry line up to its description: name in 0-12, size right-aligned
// in 13-22 (23 is a blank, so the size stays inside 13-23), date in 24-31,
// a blank at 32; the description starts at 33.
void append_entry_start(std::string& text, std::string_view name,
                        std::string_view size, std::string_view date) {
  name = name.substr(0, 12);
  size = size.substr(0, 10);
  date = date.substr(0, 8);
  text += name;
  text.append(13 - name.size(), ' ');
  text.append(10 - size.size(), ' ');
  text += size;
  text += ' ';
  text += date;
  text.append(9 - date.size(), ' ');
}

std::string entry_line(std::string_view name, std::string_view size,
                       std::string_view date, std::string_view description) {
  std::string text;
  append_entry_start(text, name, size, date);
  text += description;
  return text;
}

// Continuation lines, in the two styles boards use: the text under the
// description, or a bar in column 32 in front of it.
std::string indented(std::string_view text) {
  return std::string(33, ' ') + std::string(text);
}
std::string barred(std::string_view text) {
  return std::string(32, ' ') + "|" + std::string(text);
}

// ---------------------------------------------------------------------------
// Area records

struct AreaSpec {
  std::string name;
  std::string directory;  // DOS text, as the record holds it
  std::string list_path;  // DOS path of the file list
  uint16_t skip_flag = 0;
  std::string old_name = {};  // an earlier, longer name of the area
};

void put_le16(unsigned char* record, size_t offset, uint16_t value) {
  record[offset] = static_cast<unsigned char>(value & 0xFF);
  record[offset + 1] = static_cast<unsigned char>(value >> 8);
}

void put_le32(unsigned char* record, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i)
    record[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// NUL-terminated inside its room; false when the text does not fit.
bool put_text(unsigned char* record, size_t offset, size_t room,
              std::string_view text) {
  if (text.size() + 1 > room) return false;
  std::memcpy(record + offset, text.data(), text.size());
  record[offset + text.size()] = 0;
  return true;
}

// One record as a BBS would store it: the four fields kova reads, and some
// of the board's own data in the bytes kova leaves alone, so that a reader
// that strays from the offsets shows it. The counter at 600 holds the bytes
// 13, 10 and 26, which a text-mode read would mangle.
bool encode_record(const AreaSpec& area, int number, unsigned char* record) {
  std::memset(record, 0, kAreaRecordSize);
  put_le16(record, 0, static_cast<uint16_t>(number));
  put_le16(record, 2, 10);      // download security level
  put_le16(record, 4, 0x0003);  // area flags
  // A renamed area keeps its old name's tail behind the new name's NUL.
  if (!area.old_name.empty())
    put_text(record, kAreaNameOffset, kAreaNameRoom, area.old_name);
  if (!put_text(record, kAreaNameOffset, kAreaNameRoom, area.name) ||
      !put_text(record, kAreaDirectoryOffset, kAreaDirectoryRoom,
                area.directory) ||
      !put_text(record, kFileListPathOffset, kFileListPathRoom, area.list_path))
    return false;
  put_le16(record, kSkipFlagOffset, area.skip_flag);
  put_text(record, 380, 80, area.directory + "\\UPLOAD");
  put_le32(record, 600, 0x001A0A0Du);
  return true;
}

// ---------------------------------------------------------------------------
// Output

struct Writer {
  bool ok = true;
  std::string failure;
};

void fail(Writer& w, const std::string& message) {
  if (w.ok) w.failure = message;
  w.ok = false;
}

void make_dirs(Writer& w, const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) fail(w, "cannot create " + dir.string() + ": " + ec.message());
}

void write_file(Writer& w, const fs::path& path, std::string_view bytes) {
  if (!w.ok) return;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    fail(w, "cannot create " + path.string());
    return;
  }
  bool good = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) good = false;
  if (!good) fail(w, "cannot write " + path.string());
}

// The configuration: BBS directory, board name, sysop's node tag, window,
// a flag text, then one excluded area number a line. Every line keeps
// inside its read limit (19, 39, 9, 4, 4, then 4 each, newline counted).
std::string config_text(std::string_view board_name,
                        const std::vector<int>& excluded) {
  std::string text;
  text += "C:\\BBS";
  text += kCrLf;
  text += board_name;
  text += kCrLf;
  text += "NODE1";
  text += kCrLf;
  text += std::to_string(kWindowDays);
  text += kCrLf;
  text += "YES";
  text += kCrLf;
  for (int area : excluded) {
    text += std::to_string(area);
    text += kCrLf;
  }
  return text;
}

void write_farea(Writer& w, const fs::path& drive,
                 const std::vector<AreaSpec>& areas) {
  std::string bytes(areas.size() * kAreaRecordSize, '\0');
  for (size_t i = 0; i < areas.size(); ++i) {
    auto* record =
        reinterpret_cast<unsigned char*>(bytes.data() + i * kAreaRecordSize);
    if (!encode_record(areas[i], static_cast<int>(i + 1), record))
      fail(w, "area " + std::to_string(i + 1) + ": a field is too long");
  }
  make_dirs(w, drive / "bbs" / "mwork");
  write_file(w, drive / "bbs" / "mwork" / "farea.dat", bytes);
}

// ---------------------------------------------------------------------------
// The sample board

// When an entry is dated: some days before today, a month and day of a
// year some years back, or a fixed date.
struct When {
  enum Kind { kDaysAgo, kYearsAgo, kFixed } kind;
  int a, b, c;
};
When ago(int days) { return {When::kDaysAgo, days, 0, 0}; }
When years_ago(int years, int month, int day) {
  return {When::kYearsAgo, years, month, day};
}
When on(int year, int month, int day) {
  return {When::kFixed, year, month, day};
}

std::string date_of(When when, Date today) {
  switch (when.kind) {
    case When::kDaysAgo:
      return list_date(days_before(today, when.a));
    case When::kYearsAgo:
      return list_date({today.year - when.a, when.b, when.c});
    case When::kFixed:
      break;
  }
  return list_date({when.a, when.b, when.c});
}

struct SampleEntry {
  const char* name;
  const char* size;
  When when;
  const char* description;
  std::vector<std::string> more;  // continuation lines, already indented
};

struct SampleArea {
  AreaSpec spec;
  std::string disk_list;  // where the list lies under drive_c, in its case
  std::vector<std::string> heading;  // lines ahead of the first entry
  std::vector<SampleEntry> entries;
  bool ctrl_z = false;
  bool list_missing = false;
};

// Days ago: 0-6 are new with the 7-day window; 20 and more are old. Nothing
// is dated 7-19 days back, where the calendar's missing leap day could tip
// an entry either way.
std::vector<SampleArea> sample_areas() {
  std::vector<SampleArea> areas;

  areas.push_back(
      {{"Utilities", "C:\\BBS\\FILES\\UTILS",
        "C:\\BBS\\FILES\\UTILS\\FILES.BBS", 0, "Utilities & Disk Tools"},
       "bbs/files/utils/Files.Bbs",
       {"Utilities - archivers, disk and file tools", ""},
       {
           {"ZIPPER21.ZIP",
            "202574",
            on(1993, 2, 1),
            "Zipper 2.1 - fast archiver, self-extractors",
            {indented("Makes and reads .ZIP archives; 286 and up.")}},
           {"DISKED22.ZIP",
            "88731",
            ago(0),
            "Disk editor with FAT and root views, undo",
            {indented("Freeware. Edits floppies and hard disks."),
             indented("Includes full manual in DISKED.DOC.")}},
           {"MEMINFO3.ZIP", "41203", ago(45), "Shows how memory is used", {}},
           {"SWEEP40.ZIP",
            "150662",
            ago(3),
            "Sweep 4.0 - finds and removes duplicate files",
            {indented("Compares by name, size and contents.")}},
           {"TREEVU15.ZIP",
            "63880",
            years_ago(1, 4, 18),
            "Directory tree viewer with tagging",
            {}},
           {"DEFRAG7.ZIP",
            "230012",
            ago(130),
            "Disk defragmenter, safe on power loss",
            {indented("Needs DOS 5 or later.")}},
           {"CMDPLUS6.ZIP",
            "1034517",
            ago(6),
            "Command shell with history and aliases",
            {}},
           {"UNDEL12.ZIP",
            "27650",
            on(1999, 11, 30),
            "Undelete for FAT12 and FAT16 disks",
            {}},
       }});

  areas.push_back(
      {{"Games", "C:\\BBS\\FILES\\GAMES", "C:\\BBS\\FILES\\GAMES\\FILES.BBS"},
       "bbs/files/games/files.bbs",
       {"                     *** GAMES ***",
        "-----------------------------------------------------------------"},
       {
           {"STARTREK.ZIP",
            "312004",
            ago(1),
            "Galactic trader, ANSI colour, 1-4 players",
            {indented("Shareware; register for the full galaxy.")}},
           {"CHESS40.ZIP",
            "98210",
            years_ago(3, 9, 2),
            "Chess with opening book, 12 levels",
            {}},
           {"TETRIX.ZIP",
            "45512",
            ago(2),
            "Falling blocks, VGA, sound card",
            {}},
           {"MAZEWAR.ZIP",
            "176300",
            on(1994, 3, 7),
            "Maze shooter for two over null modem",
            {indented("Also plays over IPX on a LAN.")}},
           {"SOLITR3.ZIP", "67021", ago(60), "Nine solitaire games in one", {}},
           {"DUNGEON2.ZIP",
            "1440122",
            ago(4),
            "Dungeon crawler, 30 levels, save anywhere",
            {indented("Needs 2 MB of free disk space."),
             indented("Part 1 of 1. Virus-checked by the sysop.")}},
       }});

  areas.push_back(
      {{"Communications", "C:\\BBS\\FILES\\COMM",
        "C:\\BBS\\FILES\\COMM\\FILES.BBS"},
       "bbs/files/Comm/FILES.BBS",
       {},
       {
           {"TERM195.ZIP",
            "389120",
            ago(5),
            "Terminal program, ZMODEM and scripts",
            {indented("Supports 16550 FIFOs up to 115200 bps.")}},
           {"FOSSIL53.ZIP", "51200", ago(75), "FOSSIL driver for doors", {}},
           {"QWKRDR2.ZIP",
            "134877",
            years_ago(2, 6, 30),
            "Offline mail reader for QWK packets",
            {}},
           {"ZMODEM9.ZIP",
            "72118",
            ago(0),
            "External ZMODEM protocol",
            {indented("Crash recovery and 8k blocks.")}},
           {"MODEMDB.ZIP",
            "20480",
            on(1997, 10, 15),
            "Init strings for 300 modems",
            {}},
       }});

  areas.push_back(
      {{"Graphics", "C:\\BBS\\FILES\\GRAPHICS",
        "C:\\BBS\\FILES\\GRAPHICS\\FILES.BBS"},
       "bbs/files/graphics/files.bbs",
       {"Graphics - viewers, converters, paint programs", ""},
       {
           {"GIFVIEW4.ZIP", "110223", ago(22), "GIF and PCX viewer, SVGA", {}},
           {"PAINTR12.ZIP",
            "452800",
            ago(190),
            "Paint program with layers and undo",
            {indented("Mouse required.")}},
           {"ANSIDRAW.ZIP",
            "80555",
            years_ago(1, 2, 14),
            "ANSI screen editor for BBS menus",
            {}},
           {"JPEGCNV.ZIP",
            "99001",
            years_ago(4, 8, 8),
            "Converts JPEG to GIF and back",
            {}},
           {"FONTS3.ZIP",
            "302117",
            on(1996, 5, 20),
            "Bitmap fonts for VGA",
            {}},
       }});

  areas.push_back(
      {{"Programming", "C:\\BBS\\FILES\\PROG",
        "C:\\BBS\\FILES\\PROG\\FILES.BBS"},
       "bbs/files/prog/Files.bbs",
       {},
       {
           {"ASMLIB30.ZIP",
            "201344",
            ago(2),
            "Assembly library: strings, files, screen",
            // Longer than the list reader's 80 characters: it arrives in two
            // pieces, which the listing joins up again.
            {indented("Works with MASM and TASM. Source included, "
                      "royalty-free for any use, commercial too.")}},
           {"CTUTOR.ZIP", "143000", ago(95), "C tutorial in 20 lessons", {}},
           {"PASCAL7X.ZIP",
            "77300",
            years_ago(1, 7, 1),
            "Pascal units for mouse and EMS",
            {}},
           {"BASICFAQ.ZIP",
            "30112",
            on(1995, 1, 10),
            "Frequently asked questions on BASIC",
            {}},
           {"DEBUGR2.ZIP",
            "119870",
            ago(6),
            "Symbolic debugger for .EXE files",
            {indented("Reads map files from most linkers.")}},
       }});

  areas.push_back(
      {{"Music & Sound", "C:\\BBS\\FILES\\SOUND",
        "C:\\BBS\\FILES\\SOUND\\FILES.BBS"},
       "bbs/files/sound/files.bbs",
       {},
       {
           {"MODPLAY5.ZIP",
            "95022",
            ago(1),
            "MOD player for Sound Blaster and GUS",
            {}},
           {"MIDIKIT.ZIP", "210450", ago(150), "MIDI sequencer, 16 tracks", {}},
           {"VOCEDIT.ZIP",
            "66610",
            years_ago(2, 11, 11),
            "Edits .VOC and .WAV samples",
            {}},
       },
       // Some DOS editors end the file with a Ctrl-Z; a copy made with
       // COPY /B can leave old bytes after it, which nobody reads.
       true});

  areas.push_back(
      {{"Windows 3.1", "C:\\BBS\\FILES\\WIN", "C:\\BBS\\FILES\\WIN\\FILES.BBS",
        1},
       "bbs/files/win/files.bbs",
       {},
       {
           {"WINARC6.ZIP", "455000", ago(0), "Archiver for Windows 3.1", {}},
           {"ICONS200.ZIP",
            "190020",
            ago(40),
            "200 icons for Program Manager",
            {}},
       }});

  areas.push_back(
      {{"Text & E-Zines", "C:\\BBS\\FILES\\TEXT",
        "C:\\BBS\\FILES\\TEXT\\FILES.BBS"},
       "bbs/files/text/files.bbs",
       {},
       {
           {"EZINE12.ZIP",
            "50110",
            on(1998, 4, 1),
            "Underground e-zine, issue 12",
            {}},
           {"HACKERS.TXT",
            "12080",
            on(1994, 12, 24),
            "History of the early BBS scene",
            {indented("Plain text, 80 columns.")}},
           {"RECIPES.ZIP", "33400", ago(300), "500 recipes from FidoNet", {}},
           {"BBSLIST.ZIP",
            "9120",
            ago(20),
            "Local BBS list, updated monthly",
            {}},
       }});

  areas.push_back(
      {{"Business & Finance", "C:\\BBS\\FILES\\BUSINESS",
        "C:\\BBS\\FILES\\BUSINESS\\FILES.BBS"},
       "bbs/files/business/files.bbs",
       {},
       {
           // Sizes written with separators: only the digits count.
           {"LEDGER40.ZIP",
            "1,234,567",
            ago(3),
            "Double-entry bookkeeping, reports",
            {}},
           {"INVOICE2.ZIP", "88,020", ago(33), "Invoices and statements", {}},
           {"TAXCALC.ZIP",
            "45,900",
            years_ago(1, 3, 31),
            "Income tax calculator, last year's rates",
            {}},
           {"SPREAD3.ZIP",
            "602,311",
            ago(5),
            "Spreadsheet, 256 x 8192 cells",
            {indented("Reads and writes .WK1 files.")}},
       }});

  areas.push_back(
      {{"Sysop Uploads (private)", "C:\\BBS\\FILES\\SYSOP",
        "C:\\BBS\\FILES\\SYSOP\\FILES.BBS"},
       "bbs/files/sysop/files.bbs",
       {},
       {
           {"NEWUSERS.ZIP", "4410", ago(0), "New user log, this week", {}},
           {"BACKUP.ZIP", "1880200", ago(100), "Message base backup", {}},
       }});

  // The CD-ROM drive is not mounted: its list cannot be opened.
  areas.push_back({{"CD-ROM Archive", "C:\\BBS\\FILES\\CDROM",
                    "C:\\BBS\\FILES\\CDROM\\FILES.BBS"},
                   "bbs/files/cdrom/files.bbs",
                   {},
                   {},
                   false,
                   true});

  areas.push_back(
      {{"BBS Doors", "C:\\BBS\\FILES\\DOORS",
        "C:\\BBS\\FILES\\DOORS\\FILES.BBS"},
       "bbs/files/doors/files.bbs",
       {},
       {
           {"LORDLIKE.ZIP",
            "240400",
            ago(4),
            "Fantasy door game, daily turns",
            {barred("Needs a FOSSIL driver."),
             barred("DOOR.SYS and DORINFO1.DEF drop files."), "", ""}},
           {"TRADEWAR.ZIP",
            "301220",
            years_ago(5, 10, 10),
            "Space trading door, 500 sectors",
            {""}},
           {"ONELINER.ZIP",
            "15300",
            ago(1),
            "Oneliner wall for the logon",
            {barred("ANSI and ASCII callers.")}},
       }});

  return areas;
}

std::string sample_list(const SampleArea& area, Date today) {
  std::string text;
  auto line = [&text](std::string_view l) {
    text += l;
    text += kCrLf;
  };
  for (const std::string& l : area.heading) line(l);
  for (const SampleEntry& e : area.entries) {
    line(entry_line(e.name, e.size, date_of(e.when, today), e.description));
    for (const std::string& l : e.more) line(l);
  }
  if (area.ctrl_z) {
    text += '\x1A';
    line(entry_line("OLDCOPY.ZIP", "1000", list_date(today),
                    "left behind after the end-of-file mark"));
  }
  return text;
}

void make_sample(Writer& w, const fs::path& root, const fs::path& drive) {
  Date today = today_local();
  std::vector<SampleArea> areas = sample_areas();
  std::vector<AreaSpec> specs;
  for (const SampleArea& area : areas) {
    specs.push_back(area.spec);
    fs::path list = drive / area.disk_list;
    make_dirs(w, list.parent_path());
    if (!area.list_missing) write_file(w, list, sample_list(area, today));
  }
  write_farea(w, drive, specs);
  // Area 10, the sysop's own uploads, stays out of the public listing.
  write_file(w, root / "kova.cfg",
             config_text("The Night Owl BBS - Velmor Node 1", {10}));
}

// ---------------------------------------------------------------------------
// The large board

// A fixed sequence (splitmix64) rather than <random>'s distributions, whose
// results differ between standard libraries.
struct Rng {
  uint64_t state;
};

uint64_t next(Rng& r) {
  uint64_t z = (r.state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

int below(Rng& r, int n) {
  return static_cast<int>(next(r) % static_cast<uint64_t>(n));
}

constexpr std::string_view kWords[] = {
    "archive", "utility", "shareware", "freeware", "fast",       "small",
    "editor",  "viewer",  "player",    "driver",   "ANSI",       "VGA",
    "mouse",   "modem",   "network",   "door",     "game",       "tools",
    "for",     "with",    "and",       "DOS",      "registered", "update",
    "manual",  "source",  "demo",      "version",  "fixes",      "new",
    "printer", "screen",  "files",     "backup",   "menus",      "colour"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

void append_words(std::string& text, Rng& r, size_t max_length) {
  size_t start = text.size();
  for (;;) {
    std::string_view word = kWords[below(r, kWordCount)];
    size_t used = text.size() - start;
    if (used + word.size() + 1 > max_length) break;
    if (used > 0) text += ' ';
    text += word;
  }
}

// Old entries lie 20 to 2000 days back; new ones today or yesterday. An
// area that has new entries has one in its first entry line at least, then
// new_percent in 100 (0: one in 16).
std::string large_list(Rng& r, int lines, bool has_new, int new_percent,
                       const std::vector<std::string>& old_dates,
                       const std::string new_dates[2]) {
  std::string text;
  text.reserve(static_cast<size_t>(lines) * 72);
  char name[16];
  char size[16];
  bool first_entry = true;
  for (int i = 0; i < lines; ++i) {
    // About one line in four continues the entry above it.
    if (i > 0 && below(r, 4) == 0) {
      text.append(33, ' ');
      append_words(text, r, 44);
      text += kCrLf;
      continue;
    }
    // 8.3 names: three to six letters and up to two digits.
    int letters = 3 + below(r, 4);
    for (int k = 0; k < letters; ++k)
      name[k] = static_cast<char>('A' + below(r, 26));
    char* end = std::to_chars(name + letters, name + 8, below(r, 100)).ptr;
    std::memcpy(end, ".ZIP", 4);
    std::string_view name_text(name, static_cast<size_t>(end + 4 - name));
    char* size_end =
        std::to_chars(size, size + sizeof size, 1000 + below(r, 5000000)).ptr;
    bool is_new = has_new &&
                  (first_entry || (new_percent > 0 ? below(r, 100) < new_percent
                                                   : below(r, 16) == 0));
    first_entry = false;
    int pick =
        is_new ? below(r, 2) : below(r, static_cast<int>(old_dates.size()));
    append_entry_start(
        text, name_text,
        std::string_view(size, static_cast<size_t>(size_end - size)),
        is_new ? new_dates[static_cast<size_t>(pick)]
               : old_dates[static_cast<size_t>(pick)]);
    append_words(text, r, 44);
    text += kCrLf;
  }
  return text;
}

void make_large(Writer& w, const fs::path& root, const fs::path& drive,
                int area_count, int lines, int new_every, int new_percent) {
  Date today = today_local();
  std::vector<std::string> old_dates;
  for (int days = 20; days <= 2000; ++days)
    old_dates.push_back(list_date(days_before(today, days)));
  const std::string new_dates[2] = {list_date(today),
                                    list_date(days_before(today, 1))};

  Rng r{0x4B4F5641u};
  std::vector<AreaSpec> specs;
  for (int n = 1; n <= area_count && w.ok; ++n) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "A%04d", n);
    std::string dos_dir = std::string("C:\\BBS\\FILES\\") + folder;
    specs.push_back({"Uploads area " + std::to_string(n), dos_dir,
                     dos_dir + "\\FILES.BBS"});
    // Stored in lower case, as a Linux copy of the board often is.
    for (char* c = folder; *c; ++c)
      *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    fs::path dir = drive / "bbs" / "files" / folder;
    make_dirs(w, dir);
    bool has_new = (n - 1) % new_every == 0;
    write_file(
        w, dir / "files.bbs",
        large_list(r, lines, has_new, new_percent, old_dates, new_dates));
  }
  write_farea(w, drive, specs);
  write_file(w, root / "kova.cfg",
             config_text("Velmor Test Board (synthetic)", {}));
}

bool parse_count(const char* text, int& value) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 1000000) return false;
  value = static_cast<int>(n);
  return true;
}

int usage_error(const char* message) {
  std::fprintf(stderr, "make_sample_bbs: %s\n\n%s", message, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  bool large = false;
  int areas = 500, lines = 4000, new_every = 10, new_percent = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    int* target = arg == "--areas"         ? &areas
                  : arg == "--lines"       ? &lines
                  : arg == "--new-every"   ? &new_every
                  : arg == "--new-percent" ? &new_percent
                                           : nullptr;
    if (target) {
      if (i + 1 >= argc || !parse_count(argv[i + 1], *target))
        return usage_error("a size option needs a count from 1 to 1000000");
      if (target == &new_percent && new_percent > 100)
        return usage_error("--new-percent is at most 100");
      large = true;
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option");
    } else if (dir) {
      return usage_error("only one directory");
    } else {
      dir = argv[i];
    }
  }
  if (!dir) return usage_error("no directory given");

  std::error_code ec;
  fs::path root = fs::absolute(dir, ec).lexically_normal();
  if (ec) {
    std::fprintf(stderr, "make_sample_bbs: %s: %s\n", dir,
                 ec.message().c_str());
    return 1;
  }
  if (!root.has_filename()) root = root.parent_path();  // "dir/" given
  fs::path drive = root / "drive_c";

  Writer w;
  make_dirs(w, drive);
  if (large)
    make_large(w, root, drive, areas, lines, new_every, new_percent);
  else
    make_sample(w, root, drive);
  if (!w.ok) {
    std::fprintf(stderr, "make_sample_bbs: %s\n", w.failure.c_str());
    return 1;
  }
  std::printf("KOVA_DRIVE_C=%s\n", drive.c_str());
  return 0;
}
