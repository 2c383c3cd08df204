// The forms behind the seam: what the listing hands them, and what each
// writes. The end-to-end checks of every form are in forms_test.py.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "forms/forms.h"
#include "listing/listing_forms.h"
#include "test_util.h"

namespace {

// A form writing into a file of a temporary directory.
struct Written {
  TempDir dir;
  int fd = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
  ~Written() { ::close(fd); }
  std::string text() const { return read_file(dir / "out"); }
};

ListingInputs inputs_of(const char* bbs) {
  ListingInputs in;
  in.config.bbs_name = bbs;
  in.config.window_days = 7;
  in.run_date = make_run_date(2, 5, 126);  // 2026-05-02
  return in;
}

// One area whose first entry line is read in two pieces (kova.lst shows
// them as one line), with an entry dated 04-31, which is no calendar date.
void feed(ListingForms& forms, WideCount big) {
  ListingInputs in = inputs_of("A <&> \"B\"");
  forms_header(forms, in);
  AreaRecord area;
  area.area_name = "Caf\x82 & <Co>";
  area.area_directory = "C:\\BBS\\CAFE";
  forms_area_start(forms, 3, area);
  std::string long_line =
      entry_line("LONG.ZIP", "1,024", "05-01-26", std::string(60, 'x') + "\n");
  forms_piece(forms, long_line.substr(0, 80), true);
  forms_piece(forms, long_line.substr(80), false);
  forms_piece(forms, "      and a second line  \n", false);
  forms_piece(forms, "   \x1B[1;33mYellow\x1B[0m \x1B[2Jart\n", false);
  forms_piece(forms, entry_line("ODD.ZIP", "7", "04-31-26", "odd"), true);
  forms_area_end(forms, 3, big);
  AreaRecord cd;
  cd.area_name = "CD-ROM";
  cd.file_list_path = "D:\\FILES.BBS";
  forms_area_not_read(forms, 4, cd, "No such file or directory");
  forms_grand_totals(forms, 3, big);
}

// What one form writes of `feed`, finished.
std::string written_by(Form (*make)(int fd, const FormSettings& settings),
                       WideCount big) {
  Written w;
  {
    ListingForms forms;
    forms_add(forms, make(w.fd, {}));
    feed(forms, big);
    EXPECT_EQ(forms.forms[0].finish(forms.forms[0].state), 0);
  }
  return w.text();
}

const std::string kBig = "1267650600228229401496703205376";

TEST(Forms, EachWritesWhatTheListingHandsIt) {
  const struct {
    const char* form;
    Form (*make)(int fd, const FormSettings& settings);
    WideCount big;
    std::string whole;                // the whole output, when given
    std::vector<std::string> needed;  // else what it holds
    std::vector<std::string> absent;  // and what it must not
  } cases[] = {
      // The pieces joined, the totals exact past 64 bits.
      {"JSON",
       make_json_form,
       static_cast<WideCount>(1) << 100,
       "{\"format_version\":2,\"generator\":\"K.O.V.A v1.4\",\"bbs_name\":"
       "\"A <&> \\\"B\\\"\",\"run_date\":\"2026-05-02\",\"window_days\":7,"
       "\"since_last\":false,\"areas\":[{\"number\":3,\"name\":\"Café & "
       "<Co>\",\"directory\":\"C:\\\\BBS\\\\CAFE\",\"window\":{\"first_date\":"
       "\"2026-04-25\",\"mark\":null,\"since_mark\":false},\"entries\":[{"
       "\"name\":\"LONG.ZIP\",\"size\":1024,\"date\":\"05-01-26\",\"iso_date\":"
       "\"2026-05-01\",\"description\":[\"" +
           std::string(60, 'x') +
           "\",\"and a second line\",\"Yellow art\"],\"raw\":[\"" +
           std::string(60, 'x') +
           "\",\"and a second line\",\"←[1;33mYellow←[0m ←[2Jart\"]},{"
           "\"name\":\"ODD.ZIP\",\"size\":7,\"date\":\"04-31-26\",\"iso_date\":"
           "null,\"description\":[\"odd\"],\"raw\":[\"odd\"]}],\"totals\":{"
           "\"files\":3,\"bytes\":" +
           kBig +
           "}}],\"not_read\":[{\"number\":4,\"name\":\"CD-ROM\",\"dos_path\":"
           "\"D:\\\\FILES.BBS\",\"reason\":\"its file list could not be read: "
           "No such file or directory\"}],\"totals\":{\"files\":3,\"bytes\":" +
           kBig + "}}\n",
       {},
       {}},
      // Every text escaped, continuation lines kept.
      {"HTML",
       make_html_form,
       9,
       "",
       {"<title>A &lt;&amp;&gt; &quot;B&quot;: new files on 2026-05-02",
        "<h2>Area 3: Café &amp; &lt;Co&gt;</h2>",
        "<td class=\"size\"><span class=\"label\">Size: </span><data "
        "value=\"1024\" title=\"1,024 bytes\">1.02 kB</data></td><td "
        "class=\"date\"><span class=\"label\">Date: </span><time "
        "datetime=\"2026-05-01\">05-01-26</time></td>",
        "xxxx<br>and a second line<br><span class=\"c11 b\">Yellow</span> "
        "art</td></tr>\n",
        "<span class=\"label\">Date: </span>04-31-26</td>",
        // The index, before the sections, with the counts of the end.
        "<li><a href=\"#area-3\">Café &amp; &lt;Co&gt;</a> (<data "
        "value=\"3\">3</data>)</li>\n<li><a href=\"#area-4\">CD-ROM</a> "
        "(not read)</li>\n</ul>\n</nav>\n<main>\n<section id=\"area-3\"",
        "<section id=\"area-4\" class=\"area not-read\">\n<h2>Area 4: "
        "CD-ROM</h2>\n<p class=\"not-read\">Its file list could not be read "
        "(No such file or directory).</p>",
        "; size: <data class=\"bytes\" value=\"9\" title=\"9 bytes\">9 "
        "B</data>"},
       {"<script"}},
      // The entries, escaped by the form itself, in the bytes that
      // libxml2's writer gave when it was called element by element.
      {"Atom",
       make_atom_form,
       9,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
       "  <id></id>\n"
       "  <title>A &lt;&amp;&gt; &quot;B&quot;</title>\n"
       "  <subtitle>New files dated 2026-05-02 or in the 7 days "
       "before.</subtitle>\n"
       "  <updated>1970-01-01T00:00:00Z</updated>\n"
       "  <author>\n"
       "    <name>A &lt;&amp;&gt; &quot;B&quot;</name>\n"
       "  </author>\n"
       "  <generator version=\"1.4\">K.O.V.A</generator>\n"
       "  <entry>\n"
       "    <id>tag:,2026-05-01:3/LONG.ZIP</id>\n"
       "    <title>LONG.ZIP in Café &amp; &lt;Co&gt;</title>\n"
       "    <updated>2026-05-01T00:00:00Z</updated>\n"
       "    <content "
       "type=\"text\">"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
       "and a second line\n"
       "Yellow art</content>\n"
       "  </entry>\n"
       "  <entry>\n"
       "    <id>tag:,2026-04-30:3/ODD.ZIP</id>\n"
       "    <title>ODD.ZIP in Café &amp; &lt;Co&gt;</title>\n"
       "    <updated>2026-04-30T00:00:00Z</updated>\n"
       "    <content type=\"text\">odd</content>\n"
       "  </entry>\n"
       "</feed>\n",
       {},
       {}},
      // kova.lst's own lines in UTF-8; the last line had no LF: the
      // trailer's own line end ends it.
      {"text",
       make_text_form,
       9,
       "",
       {"Café & <Co>\n", std::string(60, 'x') + "\n      and a second line  \n",
        "odd\n\nTotal files in this area : 3\n"},
       {"\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string out = written_by(c.make, c.big);
    if (!c.whole.empty()) {
      EXPECT_EQ(out, c.whole);
    }
    for (const std::string& needed : c.needed)
      EXPECT_NE(out.find(needed), std::string::npos) << needed;
    for (const std::string& absent : c.absent)
      EXPECT_EQ(out.find(absent), std::string::npos) << absent;
  }
}

TEST(Forms, JsonKeepsEveryLineOfAnEntryInItsPlaceInBothArrays) {
  // Empty lines first, and a line of escapes only, which is empty without
  // them: each keeps its own string, comma and all.
  Written w;
  {
    ListingForms forms;
    forms_add(forms, make_json_form(w.fd, {}));
    ListingInputs in = inputs_of("B");
    forms_header(forms, in);
    AreaRecord area;
    area.area_name = "A";
    forms_area_start(forms, 1, area);
    forms_piece(forms, entry_line("E.ZIP", "1", "05-01-26", "\n"), true);
    forms_piece(forms, "   \n", false);
    forms_piece(forms, "\x1B[1m\n", false);
    forms_piece(forms, "last", false);
    forms_area_end(forms, 1, 1);
    forms_grand_totals(forms, 1, 1);
    EXPECT_EQ(forms.forms[0].finish(forms.forms[0].state), 0);
  }
  EXPECT_NE(w.text().find("\"description\":[\"\",\"\",\"\",\"last\"],"
                          "\"raw\":[\"\",\"\",\"←[1m\",\"last\"]}]"),
            std::string::npos)
      << w.text();
}

}  // namespace
