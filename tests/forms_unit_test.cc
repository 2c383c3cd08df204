// The forms behind the seam: what the listing hands them, and what each
// writes. The end-to-end checks of every form are in forms_test.py.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
  forms_piece(forms, entry_line("ODD.ZIP", "7", "04-31-26", "odd"), true);
  forms_area_end(forms, 3, big);
  forms_grand_totals(forms, 3, big);
}

TEST(Forms, JsonJoinsPiecesAndWritesTotalsExactly) {
  Written w;
  {
    ListingForms forms;
    forms_add(forms, make_json_form(w.fd));
    WideCount big = static_cast<WideCount>(1) << 100;  // past any double
    feed(forms, big);
    EXPECT_EQ(forms.forms[0].finish(forms.forms[0].state), 0);
  }
  const std::string big = "1267650600228229401496703205376";
  EXPECT_EQ(w.text(),
            "{\"generator\":\"K.O.V.A v1.4\",\"bbs_name\":\"A <&> \\\"B\\\"\","
            "\"run_date\":\"2026-05-02\",\"window_days\":7,\"areas\":[{"
            "\"number\":3,\"name\":\"Café & <Co>\",\"directory\":"
            "\"C:\\\\BBS\\\\CAFE\",\"entries\":[{\"name\":\"LONG.ZIP\","
            "\"size\":1024,\"date\":\"05-01-26\",\"iso_date\":\"2026-05-01\","
            "\"description\":[\"" +
                std::string(60, 'x') +
                "\",\"and a second line\"]},{\"name\":\"ODD.ZIP\",\"size\":7,"
                "\"date\":\"04-31-26\",\"iso_date\":null,\"description\":["
                "\"odd\"]}],\"totals\":{\"files\":3,\"bytes\":" +
                big + "}}],\"totals\":{\"files\":3,\"bytes\":" + big + "}}\n");
}

TEST(Forms, HtmlEscapesEveryTextAndKeepsContinuationLines) {
  Written w;
  {
    ListingForms forms;
    forms_add(forms, make_html_form(w.fd));
    feed(forms, 9);
    EXPECT_EQ(forms.forms[0].finish(forms.forms[0].state), 0);
  }
  std::string page = w.text();
  for (const char* needed :
       {"<title>A &lt;&amp;&gt; &quot;B&quot;: new files on 2026-05-02",
        "<h2>Area 3: Café &amp; &lt;Co&gt;</h2>",
        "<td class=\"size\">1024</td><td class=\"date\"><time "
        "datetime=\"2026-05-01\">05-01-26</time></td>",
        "xxxx<br>and a second line</td></tr>\n",
        "<td class=\"date\">04-31-26</td>"})
    EXPECT_NE(page.find(needed), std::string::npos) << needed;
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(Forms, TextIsTheListingsOwnLinesInUtf8) {
  Written w;
  {
    ListingForms forms;
    forms_add(forms, make_text_form(w.fd));
    feed(forms, 9);
    EXPECT_EQ(forms.forms[0].finish(forms.forms[0].state), 0);
  }
  std::string t = w.text();
  EXPECT_EQ(t.find('\r'), std::string::npos);
  EXPECT_NE(t.find("Café & <Co>\n"), std::string::npos);
  EXPECT_NE(t.find(std::string(60, 'x') + "\n      and a second line  \n"),
            std::string::npos);
  // The last line had no LF: the trailer's own line end ends it.
  EXPECT_NE(t.find("odd\n\nTotal files in this area : 3\n"), std::string::npos);
}

}  // namespace
