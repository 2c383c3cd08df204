// bench_floor: the least work a run of kova must do on a board, timed by
// tools/bench as kova's floor. It does the same on any machine because the
// bench hands it the work, one step a line, in kova's order:
//
//   read <path>    open the file, read it to the end through one reused,
//                  page-aligned 128 KiB buffer, count its LFs (16 bytes a
//                  step, SSE2), close it
//   list <path>    open the directory and list it to the end (getdents)
//   write <dir> <bytes>
//                  write a file of that size in <dir>, fsync it and rename
//                  it over <dir>/floor.lst, as kova puts its listing in place
//
// Usage: bench_floor <steps file>. Prints the count of LFs read; exits 1
// when a step fails.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kBlock = 128 * 1024;

alignas(4096) char block[kBlock];

int64_t count_lfs(const char* p, size_t n) {
  int64_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Each LF adds one to its byte's counter (a match is -1); the counters
  // are summed before any can pass 255.
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 16 <= n) {
    __m128i counters = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, lf));
    }
    __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += _mm_cvtsi128_si64(sums) +
             _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

bool read_file(const char* path, int64_t& lfs) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t got;
  while ((got = read(fd, block, kBlock)) > 0)
    lfs += count_lfs(block, static_cast<size_t>(got));
  close(fd);
  return got == 0;
}

bool list_directory(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  long got;
  while ((got = syscall(SYS_getdents64, fd, block, kBlock)) > 0) {
  }
  close(fd);
  return got == 0;
}

bool write_listing(const std::string& dir, size_t size) {
  std::string temp = dir + "/.floor.lst.new", final_name = dir + "/floor.lst";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::memset(block, 'x', kBlock);
  bool ok = true;
  for (size_t left = size; ok && left > 0;) {
    ssize_t put = write(fd, block, left < kBlock ? left : kBlock);
    ok = put > 0;
    if (ok) left -= static_cast<size_t>(put);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok && rename(temp.c_str(), final_name.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_floor <steps file>\n");
    return 2;
  }
  FILE* steps = std::fopen(argv[1], "r");
  if (!steps) {
    std::perror(argv[1]);
    return 1;
  }
  int64_t lfs = 0;
  char line[8192];
  while (std::fgets(line, sizeof line, steps)) {
    line[std::strcspn(line, "\n")] = '\0';
    bool ok;
    if (std::strncmp(line, "read ", 5) == 0) {
      ok = read_file(line + 5, lfs);
    } else if (std::strncmp(line, "list ", 5) == 0) {
      ok = list_directory(line + 5);
    } else if (std::strncmp(line, "write ", 6) == 0) {
      char* size = std::strrchr(line, ' ');
      *size = '\0';
      ok = write_listing(line + 6, std::strtoull(size + 1, nullptr, 10));
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "bench_floor: step failed: %s\n", line);
      return 1;
    }
  }
  std::fclose(steps);
  std::printf("%lld\n", static_cast<long long>(lfs));
  return 0;
}
