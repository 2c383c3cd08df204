#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A BBS tree stored in other case than the records spell it:
//   <root>/c/bbs/Files/UTILS/{FILES.bbs, Files.BBS, files.bbs}
//   <root>/c/Caf\x82.txt           (0x82 is CP437 e-acute, 0x90 its capital)
//   <root>/d/Data/Readme.TXT
// Drives: C absolute, D absolute with a final '/', R relative ("c"),
// E unset, F empty. The current directory is <root> during each test.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = (fs::temp_directory_path() /
             ("kova_dos_path_" + std::to_string(rd()) + std::to_string(rd())))
                .string();
    fs::create_directories(root_ + "/c/bbs/Files/UTILS");
    fs::create_directories(root_ + "/d/Data");
    for (const char* name :
         {"/c/bbs/Files/UTILS/FILES.bbs", "/c/bbs/Files/UTILS/Files.BBS",
          "/c/bbs/Files/UTILS/files.bbs", "/c/Caf\x82.txt",
          "/d/Data/Readme.TXT"})
      std::ofstream(root_ + name) << "x";

    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    setenv("KOVA_DRIVE_C", (root_ + "/c").c_str(), 1);
    setenv("KOVA_DRIVE_D", (root_ + "/d/").c_str(), 1);
    setenv("KOVA_DRIVE_R", "c", 1);
    unsetenv("KOVA_DRIVE_E");
    setenv("KOVA_DRIVE_F", "", 1);
  }

  void TearDown() override {
    for (const char* v :
         {"KOVA_DRIVE_C", "KOVA_DRIVE_D", "KOVA_DRIVE_R", "KOVA_DRIVE_F"})
      unsetenv(v);
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The host root path in DOS spelling, e.g. "\tmp\kova_dos_path_123".
  std::string root_as_dos() const {
    std::string s = root_;
    for (char& ch : s)
      if (ch == '/') ch = '\\';
    return s;
  }

  std::string root_;
  fs::path old_cwd_;
};

TEST_F(DosPathTest, MapsDosPathsOntoHostNames) {
  const std::string c = root_ + "/c";
  const std::string utils = c + "/bbs/Files/UTILS";
  struct Case {
    const char* label;
    std::string dos;
    std::string host;
  };
  const Case cases[] = {
      {"upper-case drive, every component case-matched",
       "C:\\BBS\\FILES\\UTILS\\FILES.BBS", utils + "/FILES.bbs"},
      {"lower-case drive letter", "c:\\bbs\\files\\utils\\files.BBS",
       utils + "/FILES.bbs"},
      {"name as written wins over case twins",
       "C:\\BBS\\FILES\\UTILS\\files.bbs", utils + "/files.bbs"},
      {"other twin as written", "C:\\BBS\\FILES\\UTILS\\Files.BBS",
       utils + "/Files.BBS"},
      {"no exact name: first in byte order", "C:\\BBS\\FILES\\UTILS\\fILES.bBS",
       utils + "/FILES.bbs"},
      {"whole path as written", "C:\\bbs\\Files\\UTILS\\files.bbs",
       utils + "/files.bbs"},
      {"drive root with separator", "C:\\", c},
      {"drive root without separator", "C:", c},
      {"no separator after colon still means the root", "c:BBS\\FILES",
       c + "/bbs/Files"},
      {"drive-less absolute starts at drive C", "\\BBS\\FILES",
       c + "/bbs/Files"},
      {"drive-less absolute, forward slash", "/bbs", c + "/bbs"},
      {"relative to the current directory", "C\\BBS\\FILES", "c/bbs/Files"},
      {"relative single name", "D", "d"},
      {"doubled and final separators skipped", "C:\\\\BBS\\\\\\FILES\\\\",
       c + "/bbs/Files"},
      {"forward slashes", "C:/bbs/FILES/utils/FILES.BBS", utils + "/FILES.bbs"},
      {"mixed separators", "C:/BBS\\files/UTILS\\files.bbs",
       utils + "/files.bbs"},
      {"dot and dot-dot pass through", "C:\\BBS\\.\\FILES\\..\\FILES",
       c + "/bbs/./Files/../Files"},
      {"relative dot-dot", "..\\" + fs::path(root_).filename().string() + "\\C",
       "../" + fs::path(root_).filename().string() + "/c"},
      {"missing component and all after it stay as written",
       "C:\\BBS\\NOPE\\..\\FILES", c + "/bbs/NOPE/../FILES"},
      {"nothing matches below a file", "C:\\BBS\\FILES\\UTILS\\FILES.BBS\\X",
       utils + "/FILES.bbs/X"},
      {"missing last component stays as written",
       "C:\\BBS\\FILES\\UTILS\\FILES.DAT", utils + "/FILES.DAT"},
      {"drive value kept as configured, final slash included", "D:\\",
       root_ + "/d/"},
      {"drive value with final slash joins once", "d:\\DATA\\README.TXT",
       root_ + "/d/Data/Readme.TXT"},
      {"relative drive value stays relative", "R:\\BBS\\FILES", "c/bbs/Files"},
      {"unset drive is the host root", "E:\\", "/"},
      {"unset drive, path below the host root",
       "E:" + root_as_dos() + "\\C\\BBS", c + "/bbs"},
      {"empty drive value is the host root", "F:" + root_as_dos() + "\\D",
       root_ + "/d"},
      {"ASCII letters fold, high bytes compared exactly", "C:\\CAF\x82.TXT",
       c + "/Caf\x82.txt"},
      {"CP437 capital e-acute folds to its small letter", "C:\\CAF\x90.TXT",
       c + "/Caf\x82.txt"},
  };
  // A run shares one cache over all its paths; what was listed for one
  // path must not change the answer for the next.
  DosPathCache shared;
  for (const Case& t : cases) {
    DosPathCache fresh;
    EXPECT_EQ(map_dos_path(fresh, t.dos), t.host) << t.label;
    EXPECT_EQ(map_dos_path(shared, t.dos), t.host) << t.label << " (shared)";
  }
}

TEST_F(DosPathTest, DirectoryIsListedOnceAndAnsweredFromTheListing) {
  const std::string utils = root_ + "/c/bbs/Files/UTILS";
  DosPathCache cache;

  // Exists as written: one stat, nothing listed.
  EXPECT_EQ(map_dos_path(cache, "C:\\bbs\\Files\\UTILS\\Files.BBS"),
            utils + "/Files.BBS");
  EXPECT_TRUE(cache.listings.empty());

  // c, c/bbs and UTILS are listed; Files holds UTILS as written.
  EXPECT_EQ(map_dos_path(cache, "C:\\BBS\\FILES\\UTILS\\FILES.BBS"),
            utils + "/FILES.bbs");
  std::vector<std::string> listed;
  for (const auto& kept : cache.listings) listed.push_back(kept->dir);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed,
            (std::vector<std::string>{root_ + "/c", root_ + "/c/bbs", utils}));

  fs::rename(utils + "/FILES.bbs", utils + "/renamed");
  fs::rename(utils + "/files.bbs", utils + "/FILES.BBS");

  // Still the name that was read: the new FILES.BBS is not seen as written.
  EXPECT_EQ(map_dos_path(cache, "C:\\BBS\\FILES\\UTILS\\FILES.BBS"),
            utils + "/FILES.bbs");
  // Unless the whole path exists as written: that one stat comes first.
  EXPECT_EQ(map_dos_path(cache, "C:\\bbs\\Files\\UTILS\\FILES.BBS"),
            utils + "/FILES.BBS");
  // A name that appeared after the listing is not found case-blind either.
  EXPECT_EQ(map_dos_path(cache, "C:\\BBS\\FILES\\UTILS\\RENAMED"),
            utils + "/RENAMED");
  // A path that is not found has looked for twins of each folder on its
  // way: Files is listed now, once.
  EXPECT_EQ(cache.listings.size(), 4u);
  EXPECT_EQ(map_dos_path(cache, "C:\\BBS\\FILES\\UTILS\\RENAMED"),
            utils + "/RENAMED");
  EXPECT_EQ(cache.listings.size(), 4u);
}

TEST_F(DosPathTest, ALookupKeepsOnlyTheListingsItAskedFor) {
  // Many areas, each in a folder of its own stored in lower case: the
  // board's folders stay listed, each area's goes with the next area.
  for (int n = 1; n <= 3; ++n) {
    fs::create_directories(root_ + "/c/bbs/Files/a" + std::to_string(n));
    std::ofstream(root_ + "/c/bbs/Files/a" + std::to_string(n) + "/files.bbs")
        << "x";
  }
  DosPathCache cache;
  for (int n = 1; n <= 3; ++n) {
    const std::string a = "A" + std::to_string(n);
    const std::string host = root_ + "/c/bbs/Files/a" + std::to_string(n);
    EXPECT_EQ(find_dos_path(cache, "C:\\BBS\\FILES\\" + a + "\\FILES.BBS"),
              host + "/files.bbs");
    std::vector<std::string> listed;
    for (const auto& kept : cache.listings) listed.push_back(kept->dir);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{root_ + "/c", root_ + "/c/bbs",
                                                root_ + "/c/bbs/Files", host}))
        << a;
  }
  // The path as written, and whether the listings kept tell that it is
  // not there (c holds bbs, not BBS) or cannot tell (a1 is not listed now).
  const struct {
    const char* dos;
    std::string host;
    bool known_missing;
  } written[] = {
      {"C:\\BBS\\FILES\\A9\\X", root_ + "/c/BBS/FILES/A9/X", true},
      {"C:\\bbs\\Files\\a1\\files.bbs", root_ + "/c/bbs/Files/a1/files.bbs",
       false},
      {"C:\\bbs\\Files\\a3\\files.bbs", root_ + "/c/bbs/Files/a3/files.bbs",
       false},
      {"C:\\bbs\\Files\\a3\\FILES.BBS", root_ + "/c/bbs/Files/a3/FILES.BBS",
       true},
  };
  for (const auto& w : written) {
    bool known_missing = !w.known_missing;
    EXPECT_EQ(dos_path_as_written(cache, w.dos, known_missing), w.host)
        << w.dos;
    EXPECT_EQ(known_missing, w.known_missing) << w.dos;
  }
  // A path as written is the lookup's answer when nothing else matches.
  EXPECT_EQ(find_dos_path(cache, "C:\\bbs\\Files\\UTILS\\Files.BBS"),
            root_ + "/c/bbs/Files/UTILS/Files.BBS");
}

TEST_F(DosPathTest, AListingMadeInAnotherFoldersRoomHoldsOnlyItsOwnNames) {
  // Each area's folder is listed in the room of the one before, which held
  // more names, or others: none of them may still be found there.
  const struct {
    const char* folder;
    std::vector<std::string> names;
  } folders[] = {
      {"b1", {"one.bbs", "two.bbs", "three.bbs", "four.bbs"}},
      {"b2", {"two.bbs"}},
      {"b3", {"five.bbs"}},
  };
  for (const auto& f : folders)
    for (const std::string& name : f.names) {
      fs::create_directories(root_ + "/c/bbs/Files/" + f.folder);
      std::ofstream(root_ + "/c/bbs/Files/" + f.folder + "/" + name) << "x";
    }
  const std::string files = root_ + "/c/bbs/Files/";
  const struct {
    const char* dos;
    std::string host;
  } lookups[] = {
      {"C:\\BBS\\FILES\\B1\\FOUR.BBS", files + "b1/four.bbs"},
      {"C:\\BBS\\FILES\\B2\\FOUR.BBS", files + "b2/FOUR.BBS"},
      {"C:\\BBS\\FILES\\B2\\TWO.BBS", files + "b2/two.bbs"},
      {"C:\\BBS\\FILES\\B3\\TWO.BBS", files + "b3/TWO.BBS"},
      {"C:\\BBS\\FILES\\B3\\FIVE.BBS", files + "b3/five.bbs"},
      {"C:\\BBS\\FILES\\B1\\FIVE.BBS", files + "b1/FIVE.BBS"},
      {"C:\\BBS\\FILES\\B1\\ONE.BBS", files + "b1/one.bbs"},
  };
  DosPathCache cache;
  for (const auto& l : lookups)
    EXPECT_EQ(find_dos_path(cache, l.dos), l.host) << l.dos;
}

// Names a DOS board leaves on a Linux disk in other spellings, each looked
// up from the record's CP437 bytes in a fresh cache:
//   M\xc3\x9cSIK (UTF-8 Ü)      m\xc3\xbcsik/LIST (UTF-8 ü, lower case)
//   Caf\x82 (raw CP437 é)      Cafe\xcc\x81 (e + combining acute, NFD)
//   \xc3\xa1rea (UTF-8 á)       twin FILES/ and files/, the list under files/
TEST_F(DosPathTest, MatchesNamesAcrossCaseAndEncoding) {
  const std::string c = root_ + "/c";
  for (const char* dir :
       {"/c/M\xc3\x9cSIK", "/c/m\xc3\xbcsik", "/c/Cafe\xcc\x81",
        "/c/\xc3\xa1rea", "/c/FILES/A1", "/c/files/A2", "/c/files/A1",
        "/c/Stra\xe1"
        "e"})
    fs::create_directories(root_ + dir);
  std::ofstream(root_ + "/c/m\xc3\xbcsik/LIST") << "x";
  std::ofstream(root_ + "/c/files/A1/FILES.BBS") << "x";
  struct Case {
    const char* label;
    std::string dos;
    std::string host;
  };
  const Case cases[] = {
      {"CP437 U-umlaut finds its UTF-8 form", "C:\\M\x9aSIK",
       c + "/M\xc3\x9cSIK"},
      {"and the first of the two in byte order when only the folder is named",
       "C:\\m\x81SIK", c + "/M\xc3\x9cSIK"},
      {"the lower-case UTF-8 twin where only it holds the list",
       "C:\\M\x9aSIK\\LIST", c + "/m\xc3\xbcsik/LIST"},
      {"a decomposed UTF-8 name is composed first", "C:\\CAF\x90",
       c + "/Cafe\xcc\x81"},
      {"an accent is never dropped", "C:\\AREA", c + "/AREA"},
      {"a-acute matches only a-acute", "C:\\\xa0REA", c + "/\xc3\xa1rea"},
      {"twin folders: the second holds the list", "C:\\FILES\\A1\\FILES.BBS",
       c + "/files/A1/FILES.BBS"},
      {"twin folders: none holds it, the first one is named",
       "C:\\FILES\\A2\\FILES.BBS", c + "/FILES/A2/FILES.BBS"},
      {"twin folders: as written first even when not first in byte order",
       "C:\\files\\A2", c + "/files/A2"},
      {"a raw CP437 name that is not UTF-8",
       "C:\\STRA\xe1"
       "E",
       c + "/Stra\xe1"
           "e"},
  };
  for (const Case& t : cases) {
    DosPathCache fresh;
    EXPECT_EQ(map_dos_path(fresh, t.dos), t.host) << t.label;
  }
}

TEST_F(DosPathTest, ALargeFolderIsSearchedAsASmallOneIs) {
  // Past a few dozen names a folder's listing is hashed rather than gone
  // through: the same names must come back, in the same order.
  const std::string big = root_ + "/c/big";
  fs::create_directories(big);
  for (int n = 0; n < 200; ++n)
    std::ofstream(big + "/area" + std::to_string(n) + ".Lst") << "x";
  for (const char* name : {"TWIN", "twin", "Twin", "M\xc3\x9cSIK",
                           "m\xc3\xbcsik", "Caf\x82", "Cafe\xcc\x81"})
    std::ofstream(big + "/" + name) << "x";
  struct Case {
    const char* label;
    std::string dos;
    std::string host;
  };
  const Case cases[] = {
      {"first and last of many", "C:\\BIG\\AREA0.LST", big + "/area0.Lst"},
      {"a name in the middle", "C:\\BIG\\AREA117.LST", big + "/area117.Lst"},
      {"as written", "C:\\BIG\\area199.Lst", big + "/area199.Lst"},
      {"no such name stays as written", "C:\\BIG\\AREA200.LST",
       big + "/AREA200.LST"},
      {"twins: the first in byte order", "C:\\BIG\\tWIN", big + "/TWIN"},
      {"twins: the one as written", "C:\\BIG\\twin", big + "/twin"},
      {"CP437 finds both UTF-8 spellings, the first in byte order",
       "C:\\BIG\\M\x9aSIK", big + "/M\xc3\x9cSIK"},
      {"a decomposed UTF-8 name and a raw CP437 one: the first in byte order",
       "C:\\BIG\\CAF\x90", big + "/Cafe\xcc\x81"},
      {"the raw CP437 one as written", "C:\\BIG\\Caf\x82", big + "/Caf\x82"},
  };
  DosPathCache shared;
  for (const Case& t : cases) {
    DosPathCache fresh;
    EXPECT_EQ(map_dos_path(fresh, t.dos), t.host) << t.label;
    EXPECT_EQ(map_dos_path(shared, t.dos), t.host) << t.label << " (shared)";
  }
}

TEST_F(DosPathTest, DriveHintNamesAnUnsetDrive) {
  EXPECT_EQ(drive_hint("E:\\BBS"), "KOVA_DRIVE_E is not set, so E: is /");
  EXPECT_EQ(drive_hint("f:"), "KOVA_DRIVE_F is not set, so F: is /");
  EXPECT_EQ(drive_hint("C:\\BBS"), "");
  EXPECT_EQ(drive_hint("BBS\\X"), "");
  unsetenv("KOVA_DRIVE_C");
  EXPECT_EQ(drive_hint("\\BBS"), "KOVA_DRIVE_C is not set, so C: is /");
}

}  // namespace
