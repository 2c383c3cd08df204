// --since-last on the real binary, night after night over a clock the test
// sets: what each run lists, and whether it moves the state, when runs are
// skipped, fail, are stopped, miss an area, or the clock goes back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "file_faults.h"
#include "plain_board.h"
#include "test_util.h"

namespace {

// Gives the seconds since the epoch in decimal, as KOVA_TEST_NOW takes them: 2026-12-20 is day
// 20807, so 20807 * 86400 + 43200 = 1797768000. Noon under TZ=UTC0 keeps the date well away from
// either midnight.
std::string noon_utc(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  sys_seconds t = sys_days(std::chrono::year(year) / std::chrono::month(month) /
                           std::chrono::day(day)) +
                  hours(12);
  return std::to_string(t.time_since_epoch().count());
}

// The names of the entry lines of a listing, in its order.
std::vector<std::string> listed_names(const std::string& listing) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find("\r\n", at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    // An entry is told from headings and other lines by the dashes of a date starting at column
    // 24: in "12-20-26" they fall at 26 and 29. The length test comes first so that neither index
    // runs past a short line.
    if (line.size() > 29 && line[26] == '-' && line[29] == '-') {
      std::string name = line.substr(0, 13);
      // For a name of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // whole string is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    // After a last line without CRLF this lands past the size, which ends the loop.
    at = end + 2;
  }
  // Sorting lets the expected lists ignore the order of areas and entries. Repeats are kept, so an
  // entry listed twice fails the comparison.
  std::sort(names.begin(), names.end());
  return names;
}

// Two areas whose lists the nights change: each entry is its name, its
// date as written and a description.
struct NightlyBoard {
  PlainBoard board;
  std::vector<std::string> lists[2];
  // Built from board.out, so it must stay declared after board.
  std::string state = board.out + "/kova.state";
  NightlyBoard() {
    board.area("Uploads", "");
    board.area("Doors", "");
  }
  void add(int area, const std::string& name, const std::string& date) {
    lists[area - 1].push_back(entry_line(name, "100", date, "desc") + "\r\n");
    write_list(area);
  }
  // Writes the list anew from lists, which outlives the file: after a night has unlinked or
  // replaced it, the next add brings back the old entries too. Unlinking first means the bytes go
  // to a fresh file, not into a FIFO left at the path.
  void write_list(int area) {
    std::string bytes;
    for (const std::string& l : lists[area - 1]) bytes += l;
    ::unlink(board.list_path(area).c_str());
    write_file(board.list_path(area), bytes);
  }
  RunResult run(const std::string& now, std::vector<std::string> args,
                RunOptions o = {}) {
    // operator[] makes an empty entry when o has no LD_PRELOAD. One that is there is kept, behind
    // the clock shim and a colon.
    std::string& preload = o.env["LD_PRELOAD"];
    preload = preload.empty() ? CLOCK_SHIM_LIBRARY
                              : std::string(CLOCK_SHIM_LIBRARY) + ":" + preload;
    o.env["KOVA_TEST_NOW"] = now;
    o.env["TZ"] = "UTC0";
    // AddressSanitizer stops a program at startup when its runtime is not first among the loaded
    // libraries, as preloading makes it; this turns that check off.
    o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    args.insert(args.begin(), {"--since-last", state});
    return board.run_with(args, o);
  }
};

// One run on the shared board: before changes the files, now and args go to the run, and most of
// the other fields say what it must leave behind.
struct Night {
  const char* what;
  std::string now;
  std::function<void(NightlyBoard&)> before;  // the day's changes
  std::vector<std::string> args;              // beyond --since-last
  // -1 is expected of a run that a signal ended.
  int status;
  std::vector<std::string> listed;  // sorted; ignored when status is not 0
  bool state_moves;
  const char* stderr_has;  // "" for nothing in particular
  std::function<void(int pid)> on_started = nullptr;
  // Where a read of area 1's list fails, in bytes; -1 for nowhere.
  long read_fails_at = -1;
};

TEST(SinceLastEndToEnd,
     EveryEntryIsListedOnceAfterSkippedFailedAndStoppedNights) {
  // One board and one state serve all the nights, so the rows depend on their order: each
  // expectation rests on the marks and keys that earlier rows left.
  NightlyBoard b;
  b.add(1, "OLD.ZIP", "12-01-26");  // never in a window of 7 days
  b.add(1, "A1.ZIP", "12-18-26");
  b.add(2, "B1.ZIP", "12-20-26");
  const Night nights[] = {
      {"the first run takes the configuration's 7 days",
       noon_utc(2026, 12, 20),
       nullptr,
       {},
       0,
       {"A1.ZIP", "B1.ZIP"},
       true,
       ""},
      {"the next day: what is new since, and an entry added on the boundary "
       "day after the last run",
       noon_utc(2026, 12, 21),
       [](NightlyBoard& b) {
         b.add(1, "A2.ZIP", "12-21-26");
         // Dated on the mark's own day, which the window includes. It is listed because its key is
         // new, while B1.ZIP of the same date is left out because the last run recorded it.
         b.add(1, "LATE.ZIP", "12-20-26");
       },
       {},
       0,
       {"A2.ZIP", "LATE.ZIP"},
       true,
       ""},
      {"after a skipped night, everything since the last good run",
       noon_utc(2026, 12, 23),
       [](NightlyBoard& b) {
         b.add(1, "A3.ZIP", "12-22-26");
         b.add(2, "B2.ZIP", "12-23-26");
       },
       {},
       0,
       {"A3.ZIP", "B2.ZIP"},
       true,
       ""},
      {"a run whose output cannot be written leaves the state",
       noon_utc(2026, 12, 24),
       [](NightlyBoard& b) { b.add(1, "A4.ZIP", "12-24-26"); },
       {"--text", "/nonexistent/dir/kova.txt"},
       1,
       {},
       false,
       // The state's note ("kova: .../kova.state is as it was") follows
       // the failure it comes of.
       "No such file or directory)\nkova: "},
      {"so the next run lists the same entries",
       noon_utc(2026, 12, 24),
       nullptr,
       {},
       0,
       {"A4.ZIP"},
       true,
       ""},
      {"a run stopped while it reads leaves the state",
       noon_utc(2026, 12, 25),
       [](NightlyBoard& b) {
         // Area 1's list can be read in full, yet its mark must not move either: the next good run
         // has to list this entry.
         b.add(1, "A5.ZIP", "12-25-26");
         // A FIFO that nobody feeds: the run waits on it until stopped.
         ::unlink(b.board.list_path(2).c_str());
         ::mkfifo(b.board.list_path(2).c_str(), 0600);
       },
       {},
       -1,
       {},
       false,
       "",
       [](int pid) {
         // Gives the run time to start and block on the FIFO before the signal comes.
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         ::kill(pid, SIGTERM);
       }},
      {"an area whose list is missing keeps its mark",
       noon_utc(2026, 12, 25),
       [](NightlyBoard& b) { ::unlink(b.board.list_path(2).c_str()); },
       {},
       0,
       {"A5.ZIP"},
       true,
       "Can't open Files.lst"},
      {"and its entries come when it is back, from its own mark on",
       noon_utc(2026, 12, 26),
       [](NightlyBoard& b) {
         // Area 2's mark stayed at 12-24 while its list was missing. Had it moved to 12-25 with
         // area 1's, this entry of 12-24 would be missed.
         b.add(2, "B3.ZIP", "12-24-26");
         b.add(2, "B4.ZIP", "12-26-26");
       },
       {},
       0,
       {"B3.ZIP", "B4.ZIP"},
       true,
       ""},
      {"the clock gone back: a warning, and a first run for those areas",
       noon_utc(2026, 12, 22),
       nullptr,
       {},
       0,
       {"A1.ZIP", "A2.ZIP", "A3.ZIP", "A4.ZIP", "A5.ZIP", "B1.ZIP", "B2.ZIP",
        "B3.ZIP", "B4.ZIP", "LATE.ZIP"},
       true,
       "is after today"},
      {"--days bounds how far a run catches up",
       noon_utc(2026, 12, 31),
       [](NightlyBoard& b) {
         // 12-31 less 2 days is 12-29, later than the mark of 12-22, so the bound wins: A7.ZIP is
         // in and this entry is passed over.
         b.add(1, "A6.ZIP", "12-27-26");
         b.add(1, "A7.ZIP", "12-29-26");
       },
       {"--days", "2"},
       0,
       {"A7.ZIP"},
       true,
       ""},
      {"a damaged state stops the run before any area is read",
       noon_utc(2027, 1, 1),
       [](NightlyBoard& b) { write_file(b.state, "{\"kind\":\"kova since"); },
       {},
       1,
       {},
       false,
       "Remove it to start afresh"},
      {"another kova's newer state is refused",
       noon_utc(2027, 1, 1),
       [](NightlyBoard& b) {
         write_file(b.state,
                    "{\"kind\":\"kova since-last state\",\"format_version\":9,"
                    "\"areas\":[]}\n");
       },
       {},
       1,
       {},
       false,
       "newer than this kova's"},
      {"afresh, after the state is removed",
       noon_utc(2027, 1, 2),
       [](NightlyBoard& b) {
         ::unlink(b.state.c_str());
         // Without a state the window is 7 days again, from 12-26: B4.ZIP of that day is in,
         // A5.ZIP of 12-25 is out.
         b.add(1, "C1.ZIP", "01-02-27");
       },
       {},
       0,
       {"A6.ZIP", "A7.ZIP", "B4.ZIP", "C1.ZIP"},
       true,
       ""},
      {"a list that a read error cuts short keeps its mark",
       noon_utc(2027, 1, 5),
       [](NightlyBoard& b) {
         b.add(1, "C2.ZIP", "01-03-27");
         // The twelfth line of area 1, after eleven of equal length, hence the factor 11 in the
         // fault's offset. C2.ZIP is still listed, and the state moves because area 2's mark does;
         // area 1's stays, so the next night lists C2.ZIP again along with this entry.
         b.add(1, "C3.ZIP", "01-04-27");
       },
       {},
       0,
       {"C2.ZIP"},
       true,
       "",
       nullptr,
       // The offset of C3's line: the error cuts the list short before it.
       static_cast<long>(
           11 * (entry_line("C3.ZIP", "100", "01-04-27", "desc").size() + 2))},
      {"so its entries come again when it is read whole",
       noon_utc(2027, 1, 6),
       nullptr,
       {},
       0,
       {"C2.ZIP", "C3.ZIP"},
       true,
       ""},
  };
  for (const Night& n : nights) {
    if (n.before) n.before(b);
    // Taken after before has run, so a state that the night itself damages or removes is the one
    // the run is measured against. "(none)" makes the appearing of a file count as a change.
    std::string state_before =
        file_exists(b.state) ? read_file(b.state) : "(none)";
    std::string listing_before = file_exists(b.board.listing_path())
                                     ? b.board.listing()
                                     : std::string("(none)");
    RunOptions o;
    o.on_started = n.on_started;
    if (n.read_fails_at >= 0)
      with_file_fault(
          o, "KOVA_TEST_READ_FAILS",
          std::to_string(n.read_fails_at) + ":" + b.board.list_path(1));
    RunResult r = b.run(n.now, n.args, o);
    EXPECT_EQ(r.status, n.status) << n.what << "\n" << r.err;
    if (n.status == 0) {
      EXPECT_EQ(listed_names(b.board.listing()), n.listed) << n.what;
    } else {
      // A failed or stopped run has to leave the previous listing byte for byte.
      EXPECT_EQ(b.board.listing(), listing_before) << n.what;
    }
    std::string state_after =
        file_exists(b.state) ? read_file(b.state) : "(none)";
    EXPECT_EQ(state_after != state_before, n.state_moves) << n.what;
    // An empty stderr_has is found at position 0 of any text, so it passes.
    EXPECT_NE(r.err.find(n.stderr_has), std::string::npos) << n.what << "\n"
                                                           << r.err;
  }
}

TEST(SinceLastEndToEnd, AStateTheDiskCannotReadIsNotOfferedForRemoval) {
  // Its marks are sound, only unreadable now: removed, they would take
  // with them what the first run's window no longer reaches.
  NightlyBoard b;
  b.add(1, "A1.ZIP", "12-20-26");
  write_file(
      b.state,
      "{\"kind\":\"kova since-last state\",\"format_version\":1,"
      "\"areas\":[{\"number\":1,\"mark\":\"2026-12-01\",\"keys\":[]}]}\n");
  RunOptions o;
  // Offset 0 makes the first read of the state fail, so none of its JSON arrives. The message must
  // name the I/O error instead of calling the content damaged.
  with_file_fault(o, "KOVA_TEST_READ_FAILS", "0:" + b.state);
  RunResult r = b.run(noon_utc(2026, 12, 21), {}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Remove it"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(b.board.listing_path()));
}

TEST(SinceLastEndToEnd, TheStateMustBeAFileOfItsOwn) {
  PlainBoard b;
  b.area("Uploads", crlf(new_entry("A.ZIP", 1)));
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--since-last", "-"}, "invalid argument '-' for '--since-last'"},
      {{"--since-last", "/dev/null"}, "is no file"},
      {{"--since-last", "x.json", "--json", "x.json"}, "names the same file"},
      // An input named as the state is refused as one, never offered for
      // removal as a state that is not kova's.
      {{"--since-last", "../kova.cfg"},
       "is the configuration file of this run"},
      {{"--since-last", "../c/BBS/mwork/farea.dat"},
       "is the file-area file of this run"},
      {{"--atom", "f.atom"}, "option '--atom' needs '--site' too"},
      {{"--atom", "f.atom", "--site", "bbs.example.org"},
       "an http or https URL"},
      // The feed's own address is the site's folder and its name.
      {{"--atom", "f.atom", "--site", "https://bbs.example.org/new/#feed"},
       "an http or https URL"},
      {{"--atom", "f.atom", "--site", "https://bbs.example.org/?new"},
       "an http or https URL"},
      {{"--link-prefix", "https://x.example/a b/"}, "a URL without blanks"},
  };
  // One board serves all the cases and the listing is looked for after each, so a refusal has to
  // come before the listing is put in place.
  for (const auto& c : cases) {
    RunResult r = b.run_with(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(b.listing_path())) << c.error;
  }
}

TEST(SinceLastEndToEnd, EveryFormSaysWhichDaysItShows) {
  NightlyBoard b;
  // A date after area 1's mark but before area 2's: the two areas need windows of their own.
  b.add(1, "A1.ZIP", "12-19-26");
  b.add(2, "B1.ZIP", "12-21-26");
  write_file(b.state,
             "{\"kind\":\"kova since-last state\",\"format_version\":1,"
             "\"areas\":[{\"number\":1,\"mark\":\"2026-12-18\",\"keys\":[]},"
             "{\"number\":2,\"mark\":\"2026-12-20\",\"keys\":[]}]}\n");
  std::string text = b.board.out + "/k.txt", json = b.board.out + "/k.json",
              html = b.board.out + "/k.html";
  RunResult r = b.run(noon_utc(2026, 12, 22),
                      {"--text", text, "--json", json, "--html", html});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string t = read_file(text);
  // The marks differ: the header says so, each area its own days.
  EXPECT_NE(t.find("the areas were last listed on different days"),
            std::string::npos);
  EXPECT_NE(t.find("Uploads\n\n\n   File           Size"), std::string::npos);
  EXPECT_NE(t.find("New since the last listing, on 2026-12-18.\n"),
            std::string::npos);
  EXPECT_NE(t.find("New since the last listing, on 2026-12-20.\n"),
            std::string::npos);
  EXPECT_NE(
      read_file(html).find("<p class=\"window\">New since the last listing, on "
                           "2026-12-20.</p>"),
      std::string::npos);
  std::string j = read_file(json);
  EXPECT_NE(j.find("\"since_last\":true"), std::string::npos);
  // first_date equals mark because no --days bounds this run.
  EXPECT_NE(j.find("\"window\":{\"first_date\":\"2026-12-18\",\"mark\":"
                   "\"2026-12-18\",\"since_mark\":true}"),
            std::string::npos);
  EXPECT_NE(j.find("\"window\":{\"first_date\":\"2026-12-20\",\"mark\":"
                   "\"2026-12-20\",\"since_mark\":true}"),
            std::string::npos);
  // kova.lst keeps its format: no sentence of the window there.
  EXPECT_EQ(b.board.listing().find("New since"), std::string::npos);
}

}  // namespace
