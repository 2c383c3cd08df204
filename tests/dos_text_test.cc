/*
 * Tests reading a file as DOS text, where CR is dropped, Ctrl-Z ends the text and a limit cuts
 * long lines. The one-line-at-a-time read is first pinned to literal expected results at several
 * block sizes. It then serves as the reference for the batch splitters, which must cut the same
 * bytes into the same pieces. The remaining tests cover the choice of splitter, short blocks from
 * pipes, block alignment and read errors.
 */
#include "platform/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_text_kernels.h"
#include "test_util.h"

namespace {

// Every read of `bytes` with the given limits, through a buffer of `block`
// bytes so that lines cross block ends.
std::vector<std::string> reads_of(const std::string& bytes,
                                  const std::vector<size_t>& limits,
                                  size_t block) {
  // Makes one read per limit and does not stop at the end of the text, so a case can list extra
  // reads and expect empty strings. A limit must fit the 128-byte line buffer.
  TempDir dir;
  write_file(dir / "t", bytes);
  FileHandle f;
  EXPECT_EQ(open_for_reading(dir / "t", f), 0);
  std::vector<char> buf(block);
  DosTextReader r;
  dos_text_start(r, f, buf.data(), buf.size());
  std::vector<std::string> out;
  for (size_t limit : limits) {
    char line[128];
    size_t n = dos_text_read(r, line, limit);
    // Built from the returned length, not up to a terminator, so a NUL inside a line survives into
    // the comparison.
    out.emplace_back(line, n);
  }
  return out;
}

// One read is made for each entry of limits, and its result is compared with the entry of want at
// the same position, so both lists need the same length.
struct ReadCase {
  const char* label;
  std::string bytes;
  std::vector<size_t> limits;
  std::vector<std::string> want;
};

TEST(DosTextReader, ReadsAsDosTextAtEveryBlockSize) {
  const ReadCase cases[] = {
      {"LF kept", "ab\ncd\n", {80, 80, 80}, {"ab\n", "cd\n", ""}},
      {"CR LF reads as LF", "ab\r\ncd\r\n", {80, 80, 80}, {"ab\n", "cd\n", ""}},
      {"CR dropped anywhere, not counted",
       "a\rb\r\rc\nd",
       {3, 80},
       {"abc", "\n"}},
      {"lone CR is no line end", "ab\rcd\n", {80}, {"abcd\n"}},
      {"Ctrl-Z ends the file",
       "ab\ncd\x1a"
       "ef\n",
       {80, 80, 80},
       {"ab\n", "cd", ""}},
      {"Ctrl-Z at line start", "ab\n\x1a\nmore\n", {80, 80}, {"ab\n", ""}},
      {"limit splits a long line",
       "abcdefg\nh\n",
       {3, 3, 3, 3},
       {"abc", "def", "g\n", "h\n"}},
      {"exactly the limit, then the LF alone",
       "abc\nd",
       {3, 3, 3},
       {"abc", "\n", "d"}},
      {"last line without LF", "ab\ncd", {80, 80, 80}, {"ab\n", "cd", ""}},
      {"empty file", "", {80, 80}, {"", ""}},
      {"only CRs", "\r\r\r", {80}, {""}},
      {"NUL and high bytes are ordinary",
       std::string("a\0\xff\xb3\n", 5),
       {80},
       {std::string("a\0\xff\xb3\n", 5)}},
      {"an empty line is one LF", "\n\n", {80, 80, 80}, {"\n", "\n", ""}},
  };
  // With a block of 1 each byte arrives in a block of its own, so a CR and its LF are always
  // apart; 4096 holds any of these texts whole.
  for (size_t block : std::initializer_list<size_t>{1, 2, 3, 7, 4096}) {
    for (const ReadCase& c : cases) {
      EXPECT_EQ(reads_of(c.bytes, c.limits, block), c.want)
          << c.label << " (block " << block << ")";
    }
  }
}

TEST(DosTextReader, LongRunsWithoutSpecialBytesCrossWordScans) {
  // Lengths around the 8-byte steps of the scanner.
  for (size_t len = 0; len < 40; ++len) {
    std::string line(len, 'x');
    // Three runs of equal length: one ended by CR LF, one by Ctrl-Z, and one behind the Ctrl-Z
    // that must not be returned. For a length of 0 the reads are a lone LF and then two empty
    // ones.
    std::string bytes = line + "\r\n" + line + "\x1a" + line;
    auto got = reads_of(bytes, {80, 80, 80}, 4096);
    EXPECT_EQ(got[0], line + "\n") << len;
    EXPECT_EQ(got[1], line) << len;
    EXPECT_EQ(got[2], "") << len;
  }
}

// Random DOS text with what the in-place reader must get right: CR LF and
// lone CRs, Ctrl-Z, NUL and other control bytes, bytes from 0x80 on, lines
// short, just under and over 80 characters, and long ones.
std::string random_dos_text(std::mt19937& rng) {
  // Gives 0 to n - 1; n must not be 0.
  auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  // A brace list adds no closing NUL, so sizeof is the number of entries and the NUL in the list
  // is picked as often as the others.
  static const char kRare[] = {'\r', '\0',   '\t',   27,    31,
                               32,   '\x80', '\xb3', '\xff'};
  std::string text;
  for (unsigned lines = below(40); lines > 0; --lines) {
    unsigned shape = below(8);
    // Of eight shapes, one gives 0 to 3 characters, one 0 to 299, two 76 to 83 and four 16 to 81.
    size_t length = shape == 0   ? below(4)
                    : shape == 1 ? below(300)
                    : shape < 4  ? 76 + below(8)
                                 : 16 + below(66);
    // Chosen per line: half the lines are nearly plain, with about one rare byte in 500, the
    // others dense with one in 12.
    unsigned rare_one_in = below(2) ? 500 : 12;
    for (size_t i = 0; i < length; ++i)
      text += below(rare_one_in) == 0 ? kRare[below(sizeof kRare)]
                                      : static_cast<char>(' ' + below(95));
    // Out of ten, six lines end in CR LF, two in LF, one in a lone CR, which joins it to the next
    // line, and one in CR CR LF.
    unsigned end = below(10);
    text += end < 6 ? "\r\n" : end < 8 ? "\n" : end < 9 ? "\r" : "\r\r\n";
  }
  // One text in four gets a Ctrl-Z. The + 1 lets it land after the last byte too, and keeps the
  // divisor above 0 for an empty text.
  if (below(4) == 0)
    text.insert(below(static_cast<unsigned>(text.size()) + 1), 1, 26);
  return text;
}

// A block that ends where an unreadable page starts: a read past its end
// is a crash, not a quiet wrong answer.
struct GuardedBlock {
  char* base = nullptr;
  size_t length = 0;
  char* data = nullptr;
  explicit GuardedBlock(size_t size) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages. With 4096-byte pages, size 1 gives 4096 readable bytes and data
    // starts at offset 4095; size 4097 gives 8192.
    size_t readable = (size + page - 1) / page * page;
    length = readable + page;
    void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Leaves base and data null, which the test asserts on and the destructor checks.
    if (at == MAP_FAILED) return;
    base = static_cast<char*>(at);
    mprotect(base + readable, page, PROT_NONE);
    // Placed against the end of the readable pages, so the byte after the block is the first of
    // the protected page.
    data = base + readable - size;
  }
  ~GuardedBlock() {
    if (base) munmap(base, length);
  }
  // A copy would unmap the same pages a second time.
  GuardedBlock(const GuardedBlock&) = delete;
  GuardedBlock& operator=(const GuardedBlock&) = delete;
};

TEST(DosTextReads, EveryKernelCutsRandomTextAsTheDefinitionAtEveryBlockSize) {
  // Each kernel's splitter, and the one the run chose, against the copying
  // read, on the same inputs: block ends inside lines and between CR and
  // LF, limits below, at and above 80, batches of one read and more.
  const DosTextKernel* kernels;
  const size_t kernel_count = dos_text_kernels(&kernels);
  std::vector<DosTextKernel> splitters(kernels, kernels + kernel_count);
  // Added as one more entry so the chosen function goes through the same comparison; it is marked
  // as runnable because the run has already picked it.
  splitters.push_back({"chosen", dos_text_chosen_splitter(), true});
  TempDir dir;
  const std::string path = dir / "t";
  const size_t blocks[] = {1,   2,   3,   7,   15,  16,  17,   31,  32, 33,
                           63,  64,  65,  79,  80,  81,  82,   95,  96, 97,
                           127, 128, 129, 160, 161, 243, 1000, 4096};
  const size_t limits[] = {80, 80, 80,  80,  79,  64,  17,  16, 15,
                           1,  81, 127, 128, 129, 191, 192, 200};
  for (const DosTextKernel& kernel : splitters) {
    if (!kernel.runs_here) {
      std::printf("kernel %s: this CPU cannot run it\n", kernel.name);
      continue;
    }
    // The fixed seed makes a failure repeatable from the round and block printed.
    std::mt19937 rng(1994);
    for (int round = 0; round < 150; ++round) {
      const std::string text = random_dos_text(rng);
      write_file(path, text);
      for (size_t block : blocks) {
        // Each reader moves through the file at its own pace, a line or a batch at a time, so they
        // cannot share one file position.
        FileHandle exact_file, split_file;
        ASSERT_EQ(open_for_reading(path, exact_file), 0);
        ASSERT_EQ(open_for_reading(path, split_file), 0);
        std::vector<char> exact_block(block);
        GuardedBlock split_block(block);
        ASSERT_NE(split_block.data, nullptr);
        DosTextReader exact, split;
        dos_text_start(exact, exact_file, exact_block.data(), block);
        dos_text_start(split, split_file, split_block.data, block);
        for (size_t k = 0;; ++k) {
          // Steps through the 17 limits by 7. As 7 and 17 share no factor, 17 batches use each
          // entry once; round 0 starts with 80, 16, 191. The round shifts the starting point.
          const size_t limit =
              limits[(k * 7 + static_cast<size_t>(round)) % std::size(limits)];
          // From 1 to 60, the size of spans.
          const size_t room = 1 + rng() % 60;
          char copy[256], scratch[256];
          DosTextSpan spans[60];
          const size_t count = dos_text_reads_with(kernel.split, split, scratch,
                                                   limit, spans, room);
          ASSERT_LE(count, room);
          // One reference read per span, with the same limit, keeps both readers in step for the
          // next batch. The comparison comes before the next call, which is handed the same
          // scratch and spans.
          for (size_t i = 0; i < count; ++i) {
            const size_t want = dos_text_read(exact, copy, limit);
            ASSERT_EQ(std::string(spans[i].text, spans[i].length),
                      std::string(copy, want))
                << kernel.name << ": round " << round << ", block " << block
                << ", batch " << k << ", read " << i << ", limit " << limit;
          }
          // A count of 0 is taken as the end. The reference must be at its end as well, or a
          // splitter that stops early would pass.
          if (count == 0) {
            ASSERT_EQ(dos_text_read(exact, copy, limit), 0u)
                << kernel.name << ": round " << round << ", block " << block
                << ", batch " << k << ": ended early";
            break;
          }
        }
      }
    }
  }
}

TEST(DosTextReads, EveryKernelCutsLinesAroundItsLooksAsTheDefinition) {
  // Line ends at and next to the 64-byte looks' edges and the limits, from
  // every offset in a block: where a look's last or first bit decides.
  const DosTextKernel* kernels;
  const size_t kernel_count = dos_text_kernels(&kernels);
  TempDir dir;
  const std::string path = dir / "t";
  for (const char* end : {"\r\n", "\n", "\t\r\n"}) {
    std::string text;
    // Each pair adds a length that grows by one, so starts drift against any fixed step: with CR
    // LF they fall at 0, 5, 11, 18. The one-character line between makes two line ends fall close
    // together.
    for (size_t len = 0; len <= 200; ++len)
      text += std::string(len, 'x') + end + "y" + end;
    write_file(path, text);
    for (size_t limit : std::initializer_list<size_t>{63, 64, 65, 80, 127, 128,
                                                      129, 191, 192}) {
      for (size_t k = 0; k < kernel_count; ++k) {
        // Calling a kernel this CPU lacks the instructions for would kill the test run.
        if (!kernels[k].runs_here) continue;
        FileHandle exact_file, split_file;
        ASSERT_EQ(open_for_reading(path, exact_file), 0);
        ASSERT_EQ(open_for_reading(path, split_file), 0);
        std::vector<char> exact_block(4096), split_block(4096);
        DosTextReader exact, split;
        dos_text_start(exact, exact_file, exact_block.data(), 4096);
        dos_text_start(split, split_file, split_block.data(), 4096);
        char copy[256], scratch[256];
        DosTextSpan spans[256];
        for (size_t batch = 0;; ++batch) {
          size_t count = dos_text_reads_with(kernels[k].split, split, scratch,
                                             limit, spans, 256);
          for (size_t i = 0; i < count; ++i) {
            size_t want = dos_text_read(exact, copy, limit);
            ASSERT_EQ(std::string(spans[i].text, spans[i].length),
                      std::string(copy, want))
                << kernels[k].name << ", limit " << limit << ", batch " << batch
                << ", read " << i;
          }
          if (count == 0) {
            ASSERT_EQ(dos_text_read(exact, copy, limit), 0u);
            break;
          }
        }
      }
    }
  }
}

TEST(DosTextKernels, TheRunSplitsWithTheWidestKernelThisCpuRuns) {
  const DosTextKernel* kernels;
  const size_t count = dos_text_kernels(&kernels);
  DosTextSplitter want = kernels[0].split;  // the portable one
#if !defined(KOVA_SWAR_ONLY)
  // The last runnable entry wins, so this relies on the kernels being listed from narrowest to
  // widest. With KOVA_SWAR_ONLY defined the loop is left out and the first entry stays the
  // expected one.
  for (size_t i = 0; i < count; ++i)
    if (kernels[i].runs_here) want = kernels[i].split;
#endif
  EXPECT_EQ(kernels[0].split, dos_text_split_swar);
  EXPECT_EQ(dos_text_chosen_splitter(), want) << count << " kernels";
}

TEST(DosTextReader, OnlyAShortBlockFromAPipeSaysTheNextReadMayWait) {
  // A regular file's short block is its last: no frame need go out for it.
  TempDir dir;
  write_file(dir / "t", "ab\ncd\n");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The write end stays open during the loop, so the pipe has not ended: a reader asking for a
  // second block would wait. One line is read below, which the first block already holds.
  ASSERT_EQ(::write(fds[1], "ab\ncd\n", 6), 6);
  FileHandle pipe_end(fds[0]), pipe_in(fds[1]);
  FileHandle regular;
  ASSERT_EQ(open_for_reading(dir / "t", regular), 0);
  for (const FileHandle* f : {&regular, &pipe_end}) {
    const bool is_pipe = f == &pipe_end;
    // Larger than the six bytes available, so both sources fill the block only in part and the
    // kind of file alone makes the difference.
    char block[64], line[80];
    DosTextReader r;
    dos_text_start(r, *f, block, sizeof block);
    EXPECT_EQ(dos_text_read(r, line, 80), 3u);
    EXPECT_EQ(r.came_short, is_pipe) << (is_pipe ? "pipe" : "regular file");
  }
}

TEST(ReadBlock, StartsOnAPageBoundaryAndHoldsWhatWasAskedFor) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // 4097 is one byte more than a common page, for a size that is not a whole number of pages.
  for (size_t size : std::initializer_list<size_t>{1, 4096, 4097, 128 * 1024}) {
    ReadBlock block = make_read_block(size);
    ASSERT_NE(block.get(), nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % page, 0u) << size;
    // Writes to each byte asked for, so a block that is too small can show up as a crash or in a
    // memory checker.
    std::memset(block.get(), 'x', size);
  }
}

TEST(DosTextReader, ReadErrorEndsTheFileAndDropsTheCutLine) {
  // A directory opened behind the reader's back fails on its first read.
  TempDir dir;
  // Linux lets a directory be opened read-only but fails read() on it, which gives a real read
  // error without a faulty device.
  FileHandle f(::open(dir.path.c_str(), O_RDONLY));
  ASSERT_TRUE(f.is_open());
  char buf[16];
  DosTextReader r;
  dos_text_start(r, f, buf, sizeof buf);
  char line[80];
  EXPECT_EQ(dos_text_read(r, line, 80), 0u);
  // Repeated to show that the end holds after the error and a later call does not return text.
  EXPECT_EQ(dos_text_read(r, line, 80), 0u);
}

}  // namespace
