/*
 * Checks the text-mode status box by drawing into a console held in memory and reading its cells
 * back. Each fixture pairs a console with a status screen that points to it; the tests call the
 * drawing functions, or the Progress callbacks with their sink, and compare characters,
 * attributes, cursor and generation. The box fills rows 1 to 11, and its untouched inside reads
 * 0xFF on 0x17, which tells it from cells wiped to blanks. The problem lines are compared as whole
 * strings, and their drive hint depends on environment variables set beforehand. The longest test
 * feeds the same events to two screens and expects equal models.
 */
#include "console/status_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "console/problem_lines.h"
#include "console/screen_progress.h"
#include "platform/terminal.h"

namespace {

struct Screen {
  // status holds a plain pointer to this console, so the console is declared first and outlives
  // it.
  std::unique_ptr<Console> console = std::make_unique<Console>();
  StatusScreen status;
  Screen() {
    status.console = console.get();
    clear_screen(*console);
  }
  // Reads n cells of one row from col on; col + n must stay within the row. Cells come back as raw
  // bytes, so an untouched inside compares equal to '\xFF', not to a blank.
  std::string text(int row, int col, int n) const {
    std::string s;
    for (int k = col; k < col + n; ++k)
      s += static_cast<char>(console->model.cells[row][k].ch);
    return s;
  }
  uint8_t attr(int row, int col) const {
    return console->model.cells[row][col].attr;
  }
};

TEST(StatusScreen, OpensTheFilledFramedBox) {
  Screen s;
  open_status_screen(s.status, "");
  // The corners and edges are line-drawing characters of the PC character set in attribute 0x07;
  // the inside, columns 2 to 78, has 0x17. Rows 0 and 12 must keep the blanks that clear_screen
  // left.
  const Cell* row1 = s.console->model.cells[1];
  EXPECT_EQ(row1[1], (Cell{0xDA, 0x07}));
  EXPECT_EQ(row1[40], (Cell{0xC4, 0x07}));
  EXPECT_EQ(row1[79], (Cell{0xBF, 0x07}));
  EXPECT_EQ(s.console->model.cells[6][1], (Cell{0xB3, 0x07}));
  EXPECT_EQ(s.console->model.cells[6][2], (Cell{0xFF, 0x17}));
  EXPECT_EQ(s.console->model.cells[10][78], (Cell{0xFF, 0x17}));
  EXPECT_EQ(s.console->model.cells[11][1], (Cell{0xC0, 0x07}));
  EXPECT_EQ(s.console->model.cells[11][79], (Cell{0xD9, 0x07}));
  EXPECT_EQ(s.console->model.cells[12][1], (Cell{' ', 0x07}));
  EXPECT_EQ(s.console->model.cells[0][0], (Cell{' ', 0x07}));
  // The fill's attribute stays current, so text written next matches the inside of the box.
  EXPECT_EQ(s.console->attr, 0x17);
  EXPECT_TRUE(s.console->open);
}

TEST(StatusScreen, BiosSwitchIsSlashBInEitherCaseOnly) {
  const struct {
    const char* arg;
    bool bios;
  } cases[] = {{"/b", true},     {"/B", true},   {"", false},
               {"/bios", false}, {"-b", false},  {"b", false},
               {"/b ", false},   {" /b", false}, {"/bx", false}};
  for (const auto& c : cases) {
    Screen s;
    open_status_screen(s.status, c.arg);
    EXPECT_EQ(s.console->bios, c.bios) << "'" << c.arg << "'";
  }
}

TEST(StatusScreen, BannerStandsAtItsCells) {
  Screen s;
  open_status_screen(s.status, "/b");
  show_banner(s.status, "v1.4");
  std::string product = std::string("K.O.V.A ") + kMakersNotice;
  EXPECT_EQ(s.text(2, 26, static_cast<int>(product.size())), product);
  EXPECT_EQ(s.text(3, 27, 24), "Velmor New Files listing");
  EXPECT_EQ(s.text(2, 72, 4), "v1.4");
  EXPECT_EQ(s.attr(2, 26), 0x17);
  EXPECT_EQ(s.attr(2, 72), 0x17);
  EXPECT_EQ(s.console->model.cells[2][25], (Cell{0xFF, 0x17}));
  // The notice may be at most 45 characters long, or it would run into the version at column 72.
  EXPECT_LT(26 + static_cast<int>(product.size()), 72);
}

TEST(StatusScreen, ProgressRowsAndTheirWipes) {
  Screen s;
  open_status_screen(s.status, "");
  // "Read " and this path make 82 characters. From column 2, 78 of them reach column 79 and four
  // run on to row 9, so the line count has to be drawn after the path.
  std::string path = "C:\\BBS\\" + std::string(70, 'P');  // past column 66
  show_reading(s.status, Row{8}, path);
  show_line_count(s.status, Row{9}, 1234567);
  EXPECT_EQ(s.text(8, 2, 12), "Read C:\\BBS\\");
  EXPECT_EQ(s.text(9, 2, 15), "Lines : 1234567");
  // A text that reaches column 79 runs over the frame and on to row 9.
  EXPECT_EQ(s.console->model.cells[8][79].ch, 'P');
  // 65 cells from column 2 are columns 2 to 66, so the path's tail from 67 on is left. In row 9,
  // 19 cells end at column 20 and 26 cells at column 27; the cell after each must still be the
  // fill.
  wipe_row(s.status, Row{8}, 65);
  wipe_row(s.status, Row{9}, 19);
  EXPECT_EQ(s.text(8, 2, 65), std::string(65, ' '));
  EXPECT_EQ(s.text(8, 67, 12), std::string(12, 'P'));  // the tail stays
  EXPECT_EQ(s.text(9, 2, 19), std::string(19, ' '));
  EXPECT_EQ(s.console->model.cells[9][21], (Cell{0xFF, 0x17}));
  wipe_row(s.status, Row{9}, 26);
  EXPECT_EQ(s.text(9, 2, 26), std::string(26, ' '));
  EXPECT_EQ(s.console->model.cells[9][28], (Cell{0xFF, 0x17}));
}

TEST(StatusScreen, LineCountMatchesPrintf) {
  Screen s;
  // The values lie on both sides of the 16-bit limit, beyond 32 bits and below zero.
  for (long n : {0L, 7L, 32767L, 32768L, 99999999999L, -5L}) {
    show_line_count(s.status, Row{9}, n);
    std::string want = "Lines : " + std::to_string(n);
    EXPECT_EQ(s.text(9, 2, static_cast<int>(want.size())), want) << n;
  }
}

TEST(StatusScreen, TheSameCountAgainChangesNothingUnlessSomethingElseWrote) {
  // A short list's count is shown at its block's end and again at its
  // end: the second time the cells already hold it.
  Screen s;
  show_line_count(s.status, Row{9}, 50);
  // An unchanged generation is the sign that the second call wrote nothing.
  const uint64_t after_first = s.console->generation;
  show_line_count(s.status, Row{9}, 50);
  EXPECT_EQ(s.console->generation, after_first);
  EXPECT_EQ(s.text(9, 2, 10), "Lines : 50");
  // Wiped, or only the cursor moved away (/b shows it): drawn again.
  wipe_row(s.status, Row{9}, 19);
  show_line_count(s.status, Row{9}, 50);
  EXPECT_EQ(s.text(9, 2, 10), "Lines : 50");
  move_to(s.status, Column{5}, Row{3});
  show_line_count(s.status, Row{9}, 50);
  EXPECT_EQ(s.console->row, 9);
  // Ten characters from column 2 leave the cursor at column 12.
  EXPECT_EQ(s.console->col, 12);
}

TEST(StatusScreen, MissingFileListStandsOnItsRow) {
  Screen s;
  open_status_screen(s.status, "");
  show_missing_file_list(s.status, Row{8}, "C:\\BBS\\UTILS");
  EXPECT_EQ(s.text(8, 2, 36), "Can't open Files.lst in C:\\BBS\\UTILS");
}

TEST(StatusScreen, ReasonTableCoversTheErrnoValues) {
  // A null result means there is no phrase for the error; the problem lines then give the system's
  // text alone.
  const struct {
    int err;
    const char* want;
  } cases[] = {
      {EACCES, "Bad Write permission"},
      {EPERM, "Bad Write permission"},
      {EROFS, "Bad Write permission"},
      {EISDIR, "Bad Write permission"},
      {EEXIST, "File exists"},
      {EMFILE, "No More Handle Available"},
      {ENFILE, "No More Handle Available"},
      {ENOENT, "Path Not found"},
      {ENOTDIR, "Path Not found"},
      {EIO, nullptr},
      {ENOSPC, nullptr},
      {0, nullptr},
  };
  for (const auto& c : cases) {
    const char* got = open_failure_reason(c.err);
    if (c.want == nullptr)
      EXPECT_EQ(got, nullptr) << c.err;
    else
      EXPECT_STREQ(got, c.want) << c.err;
  }
}

TEST(ProblemLines, SayWhatWasTriedAndWhy) {
  // The drive hint reads the environment: C is set, D is not.
  setenv("KOVA_DRIVE_C", "/srv/dos/c", 1);
  unsetenv("KOVA_DRIVE_D");
  const std::string docs = "C:\\BBS\\FILES\\DOCS";
  const std::string docs_list = "C:\\BBS\\FILES\\DOCS\\FILES.BBS";
  ListProblem missing;
  missing.area_number = 4;
  missing.area_directory = docs;
  missing.dos_path = docs_list;
  missing.host_path = "/srv/dos/c/bbs/files/docs/FILES.BBS";
  missing.error = ENOENT;
  const std::string cafe_list = "D:\\FILES\\CAFE\\FILES.BBS";
  ListProblem on_unset_drive = missing;
  on_unset_drive.dos_path = cafe_list;
  on_unset_drive.host_path = "/FILES/CAFE/FILES.BBS";
  // A directory that is not empty names the folder where no file could be created, and the line
  // then speaks of that folder. With it empty, the error is told of the path itself.
  auto unopened = [](int error, const std::string& directory) {
    FailureReport r;
    r.path = "/srv/out/kova.lst";
    r.error = error;
    r.directory = directory;
    return r;
  };
  FailureReport directory = unopened(EISDIR, "");
  FailureReport no_reason = unopened(EIO, "");
  FailureReport no_room = unopened(EACCES, "/srv/out");
  const struct {
    std::string got;
    const char* want;
  } cases[] = {
      {missing_list_line(missing),
       "kova: Can't open Files.lst in C:\\BBS\\FILES\\DOCS (area 4, "
       "C:\\BBS\\FILES\\DOCS\\FILES.BBS at "
       "/srv/dos/c/bbs/files/docs/FILES.BBS: No such file or directory)\n"},
      {missing_list_line(on_unset_drive),
       "kova: Can't open Files.lst in C:\\BBS\\FILES\\DOCS (area 4, "
       "D:\\FILES\\CAFE\\FILES.BBS at /FILES/CAFE/FILES.BBS: No such file "
       "or directory; KOVA_DRIVE_D is not set, so D: is /)\n"},
      {listing_unopened_line(directory),
       "kova: Can't open /srv/out/kova.lst: Bad Write permission (Is a "
       "directory)\n"},
      {listing_unopened_line(no_reason),
       "kova: Can't open /srv/out/kova.lst (Input/output error)\n"},
      {listing_unopened_line(no_room),
       "kova: Can't open /srv/out/kova.lst: Bad Write permission (cannot "
       "create a file in /srv/out: Permission denied)\n"},
      {listing_unwritten_line("/srv/out/kova.lst", ENOSPC),
       "kova: Can't write /srv/out/kova.lst (No space left on device)\n"},
      {area_file_unopened_line("C:\\BBS\\mwork\\farea.dat",
                               "/srv/dos/c/BBS/mwork/farea.dat", ENOENT),
       "kova: Can't open C:\\BBS\\mwork\\farea.dat: Path Not found "
       "(/srv/dos/c/BBS/mwork/farea.dat: No such file or directory)\n"},
      {area_file_unopened_line("D:\\BBS\\MWORK\\FAREA.DAT",
                               "/BBS/MWORK/FAREA.DAT", ENOENT),
       "kova: Can't open D:\\BBS\\MWORK\\FAREA.DAT: Path Not found "
       "(/BBS/MWORK/FAREA.DAT: No such file or directory; KOVA_DRIVE_D is not "
       "set, so D: is /)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The variable belongs to the whole process and would otherwise change the hints in later tests.
  unsetenv("KOVA_DRIVE_C");
}

TEST(ProblemLines, DataReachesThemWithoutItsControlBytes) {
  // The bytes form terminal commands: ESC ] 0 ; up to BEL sets the window title, and ESC [2J in
  // the host path clears the screen. Printed as they are, they would act on the terminal.
  const std::string dir = "C:\\\x1b]0;owned\x07\x9a";
  const std::string list = dir + "\\F";
  ListProblem p;
  p.area_number = 1;
  p.area_directory = dir;
  p.dos_path = list;
  p.host_path = "/x/\x1b[2J";
  p.error = ENOENT;
  std::string line = missing_list_line(p);
  // The line's own newline at the end is left out. The cast matters where char is signed: 0x9A
  // would be negative there and count as below 0x20.
  for (char ch : line.substr(0, line.size() - 1))
    EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
}

TEST(StatusScreen, ProblemsWaitForTheScreenToBeLeft) {
  for (bool headless : {true, false}) {
    Screen s;
    s.status.headless = headless;
    // Headless, each problem goes to stderr at once and is not told again later. Otherwise both
    // wait, in order, until tell_untold_problems; the two captures separate those moments.
    testing::internal::CaptureStderr();
    tell_problem(s.status, "kova: one\n");
    tell_problem(s.status, "kova: two\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              headless ? "kova: one\nkova: two\n" : "");
    testing::internal::CaptureStderr();
    tell_untold_problems(s.status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              headless ? "" : "kova: one\nkova: two\n");
  }
}

TEST(StatusScreen, OpenErrorReportDrawsOnRowsEightAndNine) {
  const struct {
    bool with_reason;
    int err;
    // Fourteen fill bytes mean nothing was drawn there. EACCES does have a phrase, so its case
    // shows that with_reason alone can suppress it.
    std::string row9;
  } cases[] = {
      {true, ENOENT, "Path Not found"},
      {true, EIO, std::string(14, '\xFF')},  // no reason: row 9 untouched
      {false, EACCES, std::string(14, '\xFF')},
  };
  for (const auto& c : cases) {
    Screen s;
    open_status_screen(s.status, "");
    // The capture only keeps the report out of the test's output; its text is dropped.
    testing::internal::CaptureStderr();
    show_open_error(s.status, "/p/kova.lst", c.with_reason, c.err);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.text(8, 2, 22), "Can't open /p/kova.lst") << c.err;
    EXPECT_EQ(s.text(9, 2, 14), c.row9) << c.err;
  }
}

// The events of the listing as the box shows them.
TEST(ScreenProgress, EventsWriteTheirRowsAndWipes) {
  Screen s;
  // Has to be set before screen_progress, which gives no line_read to a headless screen.
  s.status.headless = false;  // the line count is shown
  open_status_screen(s.status, "");
  Progress p = screen_progress(s.status);
  ASSERT_NE(p.line_read, nullptr);
  p.reading_list(p.sink, "C:\\BBS\\FILES.BBS");
  p.line_read(p.sink, 42);
  EXPECT_EQ(s.text(8, 2, 21), "Read C:\\BBS\\FILES.BBS");
  EXPECT_EQ(s.text(9, 2, 10), "Lines : 42");
  p.list_done(p.sink);
  EXPECT_EQ(s.text(8, 2, 65), std::string(65, ' '));
  EXPECT_EQ(s.text(9, 2, 19), std::string(19, ' '));
  EXPECT_EQ(s.console->model.cells[9][21], (Cell{0xFF, 0x17}));
}

TEST(ScreenProgress, RowsHeldForATerminalMakeEachFrameTheEagerPicture) {
  // The same events, thousands of them, to a box without a terminal, which
  // stores each row as it is told, and to one with a terminal (that draws
  // nothing), which holds them back until the model is looked at: at every
  // frame, and after every write of another kind, both models and cursors
  // are the same. Paths that stick out past the wipe, run to the row's end
  // or past it, or hold a newline; counts that grow, repeat, shrink and
  // outgrow their wipe.
  const std::string paths[] = {
      "C:\\BBS\\A\\FILES.BBS",
      "C:\\BBS\\FILES\\A0001\\FILES.BBS",
      "C:\\BBS\\" + std::string(55, 'M'),  // 67 cells: past the wipe
      "C:\\BBS\\" + std::string(66, 'E'),  // to the row's end
      "C:\\BBS\\" + std::string(67, 'W'),  // one past it: wraps
      "C:\\BBS\\NEW\nLINE\\FILES.BBS",
      "",
  };
  for (const char* output_switch : {"", "/b"}) {
    SCOPED_TRACE(*output_switch ? "/b" : "direct");
    Screen eager, held;
    Terminal terminal;  // not usable: no frame is written anywhere
    // Set before the box is opened, so that the whole life of this screen runs with a terminal.
    held.console->terminal = &terminal;
    for (Screen* s : {&eager, &held}) {
      s->status.headless = false;
      open_status_screen(s->status, output_switch);
    }
    const Progress pe = screen_progress(eager.status);
    const Progress ph = screen_progress(held.status);
    // held is checked first: while rows are held back the model is out of date, and comparing it
    // would mean nothing. The cursor and attribute are compared too, since later text starts from
    // them.
    auto same = [&](int step) {
      ASSERT_FALSE(held.console->held) << "step " << step;
      ASSERT_TRUE(std::memcmp(&eager.console->model, &held.console->model,
                              sizeof eager.console->model) == 0)
          << "step " << step;
      ASSERT_EQ(eager.console->row, held.console->row) << "step " << step;
      ASSERT_EQ(eager.console->col, held.console->col) << "step " << step;
      ASSERT_EQ(eager.console->attr, held.console->attr) << "step " << step;
    };
    ph.reading_list(ph.sink, paths[0]);
    ASSERT_TRUE(held.console->held);  // the held events are the ones tried
    pe.reading_list(pe.sink, paths[0]);
    // The fixed seed and the plain remainders give the same events on every platform, so a step
    // number in a failure can be reproduced; the standard's distributions may differ between
    // libraries.
    std::mt19937 random(28);
    int64_t count = 0;
    for (int step = 0; step < 20000; ++step) {
      // Of 16 picks, 3 show a path, 6 a count, 3 end a list, 2 draw a frame, 1 tells of a wait and
      // 1 writes an error, a count and a cursor move. Several events thus pile up between frames.
      const unsigned pick = random() % 16;
      if (pick < 3) {
        const std::string& path = paths[random() % std::size(paths)];
        for (const Progress* p : {&pe, &ph}) p->reading_list(p->sink, path);
      } else if (pick < 9) {
        const unsigned how = random() % 8;
        // Half of the picks, 4 to 7, add 0 to 299. The 12 digits after "Lines : " make 20 cells,
        // one more than list_done wipes, so a digit stays behind and both screens must keep it.
        count = how == 0   ? 0
                : how == 1 ? count / 2
                : how == 2 ? count
                : how == 3 ? int64_t{123456789012}  // 20 cells
                           : count + static_cast<int64_t>(random() % 300);
        for (const Progress* p : {&pe, &ph}) p->line_read(p->sink, count);
      } else if (pick < 12) {
        for (const Progress* p : {&pe, &ph}) p->list_done(p->sink);
      } else if (pick < 14) {
        // Only the held screen needs this: the other has stored its rows already.
        console_flush(*held.console);  // a frame
        same(step);
      } else if (pick == 14) {
        // No flush comes first: the write itself has to bring the held rows into the model before
        // its own text.
        for (Screen* s : {&eager, &held})
          tell_waiting(s->status, "kova: waiting for a lock on kova.lst\n");
        same(step);
      } else {
        for (Screen* s : {&eager, &held}) {
          show_open_error(s->status, "/p/kova.lst", true, ENOENT);
          show_line_count(s->status, Row{9}, count);
          move_to(s->status, Column{10}, Row{5});
        }
        same(step);
      }
    }
    // Closing must also bring out rows still held from the last steps, which the final comparison
    // checks.
    close_status_screen(held.status);
    close_status_screen(eager.status);
    same(-1);
  }
}

TEST(ScreenProgress, MissingListsAreWipedByPass) {
  setenv("KOVA_DRIVE_C", "/c", 1);  // no drive hint in the line
  const std::string dir = "C:\\BBS\\GONE";
  const std::string list = dir + "\\FILES.BBS";
  ListProblem problem;
  problem.area_number = 4;
  problem.area_directory = dir;
  problem.dos_path = list;
  problem.host_path = "/c/gone/FILES.BBS";
  problem.error = ENOENT;
  for (Pass pass : {Pass::kScan, Pass::kWrite}) {
    Screen s;
    open_status_screen(s.status, "");
    Progress p = screen_progress(s.status);
    // Set after screen_progress, so list_missing has to look at it when called.
    s.status.headless = true;  // no pause, the line to stderr
    // Puts nine characters on row 9, so that there is something to wipe.
    show_line_count(s.status, Row{9}, 7);
    testing::internal::CaptureStderr();
    p.list_missing(p.sink, pass, problem);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kova: Can't open Files.lst in C:\\BBS\\GONE (area 4, "
              "C:\\BBS\\GONE\\FILES.BBS at /c/gone/FILES.BBS: No such file "
              "or directory)\n");
    // The scan shows the problem on row 8 and wipes 65 cells there, and 26 on row 9. The write
    // pass wipes 65 cells of row 9 and leaves row 8 as the fill, where a report on the wrong row
    // would show.
    if (pass == Pass::kScan) {
      EXPECT_EQ(s.text(8, 2, 65), std::string(65, ' '));
      EXPECT_EQ(s.text(9, 2, 26), std::string(26, ' '));
      EXPECT_EQ(s.console->model.cells[9][28], (Cell{0xFF, 0x17}));
    } else {
      EXPECT_EQ(s.text(9, 2, 65), std::string(65, ' '));
      EXPECT_EQ(s.console->model.cells[8][2], (Cell{0xFF, 0x17}));
    }
  }
  unsetenv("KOVA_DRIVE_C");
}

TEST(ScreenProgress, NoTerminalLeavesTheListAndItsLineCountUnshown) {
  Screen s;
  open_status_screen(s.status, "");
  Progress p = screen_progress(s.status);
  // Whoever calls the events has to test line_read for null; the other two can be called and must
  // draw nothing, as the generation shows.
  EXPECT_EQ(p.line_read, nullptr);
  const uint64_t before = s.console->generation;
  p.reading_list(p.sink, "C:\\BBS\\FILES.BBS");
  p.list_done(p.sink);
  EXPECT_EQ(s.console->generation, before);
  EXPECT_EQ(s.text(8, 2, 4), std::string(4, '\xFF'));
}

}  // namespace
