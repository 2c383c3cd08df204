/*
 * Checks the command line's path from raw arguments to parsed options, then to the ordered list of
 * outputs and the choice of areas. The tests pass their arguments through parse, which supplies
 * the program name, and look first at the error text: the options are used further only when it is
 * empty. Malformed area lists are also given straight to add_area_list, to see what a refused list
 * leaves behind.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the program name at argv[0], so the tables hold only what a user would type. The vector is
// a copy, so the caller's row stays as it was. No null pointer follows the last argument, so the
// count alone marks the end.
ParsedArguments parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kova");
  return parse_arguments(static_cast<int>(args.size()), args.data());
}

TEST(Options, BadOptionsAndValuesSayWhatWasWrong) {
  // An unknown option is quoted as typed, with any =value, while a bad value is quoted alone
  // beside the option's name. 32768 and -1 lie just outside the range of --days. A repeat is
  // refused even when one use is written "--text a" and the other "--text=b".
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--dayz"}, "unrecognized option '--dayz'"},
      {{"--dayz=3"}, "unrecognized option '--dayz=3'"},
      {{"--da", "3"}, "unrecognized option '--da'"},  // no abbreviations
      {{"--DAYS", "3"}, "unrecognized option '--DAYS'"},
      {{"--days"}, "option '--days' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--days", "x"},
       "invalid argument 'x' for '--days': a number of days from 0 to 32767"},
      {{"--days=32768"},
       "invalid argument '32768' for '--days': a number of days from 0 to "
       "32767"},
      {{"--days=-1"},
       "invalid argument '-1' for '--days': a number of days from 0 to "
       "32767"},
      {{"--days="},
       "invalid argument '' for '--days': a number of days from 0 to 32767"},
      {{"--days=1", "--days=2"}, "option '--days' may be given only once"},
      {{"--text", "a", "--text=b"}, "option '--text' may be given only once"},
      {{"--output="},
       "invalid argument '' for '--output': a file name, or - for standard "
       "output"},
      {{"--only", "0"},
       "invalid argument '0' for '--only': area numbers and ranges, as in "
       "1-20,33,300-310"},
      {{"--exclude=5-3"},
       "invalid argument '5-3' for '--exclude': area numbers and ranges, as "
       "in 1-20,33,300-310"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse(c.args).error, c.error) << c.error;
}

TEST(Options, GoodValuesAreTakenAndPositionalsKept) {
  // --text takes --json as its value, so no JSON form is asked for. The -- ends the options and is
  // dropped, which makes --html a positional; -b is one too, as it has a single dash.
  ParsedArguments p = parse({"--days", "0", "k.cfg", "--output=out.lst", "-b",
                             "--text", "--json", "--", "--html"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.days, 0);
  EXPECT_EQ(p.options.output, "out.lst");
  // A value is the next argument whatever it looks like.
  ASSERT_EQ(p.options.forms.size(), 1u);
  EXPECT_STREQ(p.options.forms[0].option->name, "text");
  EXPECT_EQ(p.options.forms[0].path, "--json");
  EXPECT_EQ(p.positional, (std::vector<std::string>{"k.cfg", "-b", "--html"}));
  EXPECT_EQ(parse({"--days=32767"}).options.days, 32767);
  // -1 stands for --days not given, which keeps it apart from a real 0.
  EXPECT_EQ(parse({"k.cfg"}).options.days, -1);
  // A lone - is a positional, and only the first -- is dropped: the second comes after the
  // options' end and is kept.
  EXPECT_EQ(parse({"-", "--", "--"}).positional,
            (std::vector<std::string>{"-", "--"}));
}

TEST(Options, OutputsComeListingFirstThenFormsInTheTablesOrderThenState) {
  // The second row gives its options out of order, so the expected order can't come from the
  // command line. --site is accepted but asks for no output of its own.
  const struct {
    std::vector<const char*> args;
    std::vector<std::string> want;  // option, path and name in messages
  } cases[] = {
      {{"k.cfg"}, {" ./kova.lst /here/kova.lst"}},
      {{"--since-last", "s", "--json", "j", "--output", "-", "--atom", "a",
        "--site=https://bbs.example.org/", "--html=h", "--text", "t"},
       {"--output - standard output", "--text t t", "--html h h", "--json j j",
        "--atom a a", "--since-last s s"}},
  };
  for (const auto& c : cases) {
    ParsedArguments p = parse(c.args);
    ASSERT_EQ(p.error, "");
    std::vector<std::string> got;
    // The listing is the one role whose option may be empty or --output, so the last check also
    // fails if --since-last is taken for a listing.
    for (const OutputRequest& r :
         requested_outputs(p.options, "/here/kova.lst")) {
      // A listing nobody asked for has an empty option, hence the leading space in " ./kova.lst
      // /here/kova.lst".
      got.push_back(r.option + " " + r.path + " " + r.shown);
      // A form's request names the row that makes it.
      if (r.role == OutputRole::kForm)
        EXPECT_EQ("--" + std::string(
                             option_table()[static_cast<size_t>(r.form)].name),
                  r.option);
      else
        EXPECT_EQ(r.option.empty() || r.option == "--output",
                  r.role == OutputRole::kListing)
            << r.option;
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(AreaSelection, OnlyNarrowsAndExcludeLeavesOut) {
  // The two --only lists are joined, so 400 is selected beside the first list's ranges. 5 lies in
  // 1-20 but is excluded, and both ends of a range belong to it: 20 and 310 are in, 21 and 311 are
  // out.
  ParsedArguments p =
      parse({"--only", "1-20,33,300-310", "--only=400", "--exclude", "5,7-8"});
  ASSERT_EQ(p.error, "");
  const AreaSelection& s = p.options.areas;
  const struct {
    long area;
    bool listed;
  } cases[] = {{1, true},   {5, false},  {7, false},   {8, false},
               {9, true},   {20, true},  {21, false},  {33, true},
               {300, true}, {310, true}, {311, false}, {400, true}};
  for (const auto& c : cases)
    EXPECT_EQ(area_is_selected(s, c.area), c.listed) << c.area;
  // With neither list given, any area is selected, however high its number.
  AreaSelection none;
  EXPECT_TRUE(area_is_selected(none, 1000000));
  const char* bad[] = {"",   ",",  "1,",    ",1",   "1,,2",       "a",
                       "1-", "-1", "1-2-3", "1 ,2", "1000000000", "3-1"};
  for (const char* b : bad) {
    // A refused list must leave the ranges untouched, even when good numbers come before the
    // fault, as in "1,,2". A fresh vector for each list makes anything left behind visible.
    std::vector<AreaRange> r;
    EXPECT_FALSE(add_area_list(b, r)) << b;
    EXPECT_TRUE(r.empty()) << b;
  }
}

}  // namespace
