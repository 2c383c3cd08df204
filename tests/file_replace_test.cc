// The sweep of what killed runs left: only an unlocked regular file of the
// listing's dot-name pattern goes.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

enum class Left { kFile, kLockedFile, kDirectory, kLink };

// All the cases lie in one directory under a single sweep. A name that fits is a dot, the
// listing's name, a dot and exactly ten lowercase letters or digits.
TEST(FileReplacement, TheSweepTakesOnlyUnlockedLeftoversOfThePattern) {
  TempDir dir;
  const struct {
    const char* name;
    Left kind;
    bool swept;
  } cases[] = {
      {".kova.lst.abcdefghij", Left::kFile, true},
      {".kova.lst.0123456789", Left::kLockedFile, false},  // a live run's
      {".kova.lst.zzzzzzzzz0", Left::kDirectory, false},
      {".kova.lst.linklinkli", Left::kLink, false},
      {".kova.lst.ABCDEFGHIJ", Left::kFile, false},
      {".kova.lst.short", Left::kFile, false},
      {".kova.lst.abcdefghijk", Left::kFile, false},
      {".kova.txt.abcdefghij", Left::kFile, false},
      {"kova.lst", Left::kFile, false},
  };
  // Read again at the end: a sweep that acted through the link would change or lose this text.
  write_file(dir / "target", "not kova's");
  int held = -1;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    switch (c.kind) {
      case Left::kFile:
        write_file(path, "left");
        break;
      case Left::kLockedFile:
        write_file(path, "live");
        // An flock lock belongs to the open file description, so it holds until this descriptor is
        // closed at the end of the test, and a separate open of the file in this same process
        // still meets it.
        held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        break;
      case Left::kDirectory:
        make_dirs(path);
        break;
      case Left::kLink:
        ASSERT_EQ(::symlink((dir / "target").c_str(), path.c_str()), 0);
        break;
    }
  }
  FileReplacement r;
  r.name = "kova.lst";
  ASSERT_EQ(replacement_open_directory(dir.path, r), 0);
  replacement_sweep(r);
  for (const auto& c : cases) {
    std::error_code ec;
    // symlink_status does not follow a link, so the link case asks about the link itself and not
    // its target.
    EXPECT_EQ(std::filesystem::exists(
                  std::filesystem::symlink_status(dir / c.name, ec)),
              !c.swept)
        << c.name;
  }
  EXPECT_EQ(read_file(dir / "target"), "not kova's");
  ::close(held);
}

}  // namespace

namespace {

// The stem keeps as much of the name as leaves room for two dots and ten letters: 255 - 2 - 10
// gives 243 bytes, and a limit of 14 gives two. In the accented name the é is bytes 241 and 242,
// so a limit of 253, with room for 241, cuts back to 240.
TEST(FileReplacement, ADotNameFitsWhereverTheNameItselfFits) {
  const std::string long_name(250, 'n');
  // "é" is two bytes: a cut between them would be no UTF-8.
  const std::string accented = std::string(240, 'a') + "\xC3\xA9" + "zz";
  const struct {
    std::string name;
    long name_max;
    std::string stem;
  } cases[] = {
      {"kova.lst", 255, ".kova.lst."},
      {std::string(243, 'n'), 255, "." + std::string(243, 'n') + "."},
      {long_name, 255, "." + std::string(243, 'n') + "."},
      {long_name, 14, ".nn."},
      {accented, 255, "." + std::string(240, 'a') + "\xC3\xA9" + "z."},
      {accented, 254, "." + std::string(240, 'a') + "\xC3\xA9."},
      {accented, 253, "." + std::string(240, 'a') + "."},
      {"kova.lst", -1, ".kova.lst."},  // no limit known: the usual one
  };
  for (const auto& c : cases) {
    const std::string stem = temp_name_stem(c.name, c.name_max);
    EXPECT_EQ(stem, c.stem) << c.name.size() << " in " << c.name_max;
    const auto max = static_cast<size_t>(c.name_max > 0 ? c.name_max : 255);
    EXPECT_LE(stem.size() + kTempNameLetters, max) << c.name.size();
    EXPECT_TRUE(is_temp_name(stem, stem + "abcde01234"));
    EXPECT_FALSE(is_temp_name(stem, stem + "abcde0123"));
    EXPECT_FALSE(is_temp_name(stem, stem + "abcdE01234"));
  }
}

}  // namespace
