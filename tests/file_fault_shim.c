/* Preloaded into kova by the fault tests, to give it a filesystem it cannot
   otherwise be given on demand:
   KOVA_TEST_NO_TMPFILE=1       an open with O_TMPFILE fails (EOPNOTSUPP), as
                                on a filesystem without it;
   KOVA_TEST_FULL_DIRS=<d1:d2>  an unnamed file (O_TMPFILE) in one of these
                                directories fails (ENOSPC): a full $TMPDIR;
   KOVA_TEST_FALLOCATE=<errno>  fallocate fails with that errno;
   KOVA_TEST_PWRITE_ROOM=<n>    pwrite fails with ENOSPC past byte n;
   KOVA_TEST_PWRITE_PAUSE_MS=<n> each pwrite waits n ms first (a slow copy);
   KOVA_TEST_WRITE_ROOM=<n>     a write to a regular file other than the
                                standard streams fails with ENOSPC past its
                                byte n, as on a disk that fills up;
                                copy_file_range meets it alike;
   KOVA_TEST_COPY_RANGE=<errno> copy_file_range fails with that errno (EXDEV:
                                the files cannot be joined; EIO: a disk
                                error in the copy);
   KOVA_TEST_RENAME_FAILS=<name> a rename onto <name> fails (EIO), as a
                                commit that fails after others succeeded;
   KOVA_TEST_NO_LOCKS=1         flock fails (ENOLCK), as on NFS without its
                                lock daemon;
   KOVA_TEST_SWAP_LIST=<path>   each open of <path> adds a byte to
                                <path>.opens, and the first is followed by a
                                rename of <path>.next over <path> (or, with
                                no such file, an unlink of <path>): a list
                                that changes between two readings.
   KOVA_TEST_READ_FAILS=<n>:<path> a read of <path> past its byte n fails
                                (EIO), as on a CD-ROM that fails half way;
   KOVA_TEST_CLOCK_SPEED=<n>    the monotonic clock runs n times as fast
                                from its first reading: a wait of a
                                minute takes a minute / n;
   KOVA_TEST_HOLD=<call>:<n>:<fifo> the n-th call of <call> (fsync or
                                renameat) first opens <fifo> for reading
                                and reads it to its end: the test holds
                                kova there until it closes its side.
   Built without sanitizers, since it also goes into plain builds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static long env_number(const char* name, long otherwise) {
  const char* v = getenv(name);
  return v != NULL && *v != '\0' ? strtol(v, NULL, 10) : otherwise;
}

static void hold_at(const char* call) {
  static long seen = 0;
  const char* spec = getenv("KOVA_TEST_HOLD");
  size_t n = strlen(call);
  if (spec == NULL || strncmp(spec, call, n) != 0 || spec[n] != ':') return;
  char* end;
  long which = strtol(spec + n + 1, &end, 10);
  if (*end != ':' || ++seen != which) return;
  int (*real_open)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
  int fd = real_open(end + 1, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
  close(fd);
}

int fsync(int fd) {
  hold_at("fsync");
  int (*real)(int) = dlsym(RTLD_NEXT, "fsync");
  return real(fd);
}

/* Whether `path` is one of the colon-separated directories in `list`. */
static int listed(const char* list, const char* path) {
  size_t n = strlen(path);
  for (const char* at = list; at != NULL && *at != '\0';) {
    const char* end = strchr(at, ':');
    size_t len = end != NULL ? (size_t)(end - at) : strlen(at);
    if (len == n && strncmp(at, path, n) == 0) return 1;
    at = end != NULL ? end + 1 : NULL;
  }
  return 0;
}

static int refuses_tmpfile(const char* path, int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
  if (listed(getenv("KOVA_TEST_FULL_DIRS"), path)) {
    errno = ENOSPC;
    return 1;
  }
  if (env_number("KOVA_TEST_NO_TMPFILE", 0) == 0) return 0;
  errno = EOPNOTSUPP;
  return 1;
}

#define OPEN_MODE(flags, mode)                                 \
  mode_t mode = 0;                                             \
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) { \
    va_list ap;                                                \
    va_start(ap, flags);                                       \
    mode = va_arg(ap, mode_t);                                 \
    va_end(ap);                                                \
  }

static void after_open(const char* path, int fd) {
  const char* swap = getenv("KOVA_TEST_SWAP_LIST");
  if (fd < 0 || swap == NULL || *swap == '\0' || strcmp(path, swap) != 0)
    return;
  char name[4096];
  snprintf(name, sizeof name, "%s.opens", swap);
  int (*real_open)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
  int count = real_open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (count < 0) return;
  int first = lseek(count, 0, SEEK_END) == 0;
  ssize_t put = write(count, "o", 1);
  (void)put;
  close(count);
  if (!first) return;
  snprintf(name, sizeof name, "%s.next", swap);
  if (rename(name, swap) != 0) unlink(swap);
}

#define SHIM_OPENAT(fn)                                              \
  int fn(int dir, const char* path, int flags, ...) {                \
    OPEN_MODE(flags, mode)                                           \
    if (refuses_tmpfile(path, flags)) return -1;                     \
    int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, #fn); \
    return real(dir, path, flags, mode);                             \
  }
#define SHIM_OPEN(fn)                                           \
  int fn(const char* path, int flags, ...) {                    \
    OPEN_MODE(flags, mode)                                      \
    if (refuses_tmpfile(path, flags)) return -1;                \
    int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, #fn); \
    int fd = real(path, flags, mode);                           \
    after_open(path, fd);                                       \
    return fd;                                                  \
  }

SHIM_OPENAT(openat)
SHIM_OPENAT(openat64)
SHIM_OPEN(open)
SHIM_OPEN(open64)

#define SHIM_FALLOCATE(fn)                                       \
  int fn(int fd, int mode, off_t at, off_t length) {             \
    long fails = env_number("KOVA_TEST_FALLOCATE", 0);           \
    if (fails != 0) {                                            \
      errno = (int)fails;                                        \
      return -1;                                                 \
    }                                                            \
    int (*real)(int, int, off_t, off_t) = dlsym(RTLD_NEXT, #fn); \
    return real(fd, mode, at, length);                           \
  }

SHIM_FALLOCATE(fallocate)
SHIM_FALLOCATE(fallocate64)

#define SHIM_PWRITE(fn)                                                       \
  ssize_t fn(int fd, const void* buf, size_t n, off_t at) {                   \
    long pause = env_number("KOVA_TEST_PWRITE_PAUSE_MS", 0);                  \
    if (pause > 0) {                                                          \
      struct timespec t = {pause / 1000, (pause % 1000) * 1000000L};          \
      nanosleep(&t, NULL);                                                    \
    }                                                                         \
    long room = env_number("KOVA_TEST_PWRITE_ROOM", -1);                      \
    if (room >= 0 && at + (off_t)n > room) {                                  \
      if (at >= room) {                                                       \
        errno = ENOSPC;                                                       \
        return -1;                                                            \
      }                                                                       \
      n = (size_t)(room - at);                                                \
    }                                                                         \
    ssize_t (*real)(int, const void*, size_t, off_t) = dlsym(RTLD_NEXT, #fn); \
    return real(fd, buf, n, at);                                              \
  }

SHIM_PWRITE(pwrite)
SHIM_PWRITE(pwrite64)

ssize_t write(int fd, const void* buf, size_t n) {
  long room = env_number("KOVA_TEST_WRITE_ROOM", -1);
  struct stat st;
  if (room >= 0 && fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at + (off_t)n > room) {
      if (at >= room) {
        errno = ENOSPC;
        return -1;
      }
      n = (size_t)(room - at);
    }
  }
  ssize_t (*real)(int, const void*, size_t) = dlsym(RTLD_NEXT, "write");
  return real(fd, buf, n);
}

ssize_t copy_file_range(int in, off_t* in_at, int out, off_t* out_at,
                        size_t n, unsigned flags) {
  long fails = env_number("KOVA_TEST_COPY_RANGE", 0);
  if (fails != 0) {
    errno = (int)fails;
    return -1;
  }
  long room = env_number("KOVA_TEST_WRITE_ROOM", -1);
  struct stat st;
  if (room >= 0 && out > 2 && fstat(out, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t at = out_at != NULL ? *out_at : lseek(out, 0, SEEK_CUR);
    if (at >= 0 && at + (off_t)n > room) {
      if (at >= room) {
        errno = ENOSPC;
        return -1;
      }
      n = (size_t)(room - at);
    }
  }
  ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned) =
      dlsym(RTLD_NEXT, "copy_file_range");
  return real(in, in_at, out, out_at, n, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
  const char* spec = getenv("KOVA_TEST_READ_FAILS");
  char* path;
  struct stat st, of;
  if (spec != NULL && *spec != '\0') {
    long room = strtol(spec, &path, 10);
    if (*path == ':' && stat(path + 1, &st) == 0 && fstat(fd, &of) == 0 &&
        st.st_dev == of.st_dev && st.st_ino == of.st_ino) {
      off_t at = lseek(fd, 0, SEEK_CUR);
      if (at >= room) {
        errno = EIO;
        return -1;
      }
      if (at + (off_t)n > room) n = (size_t)(room - at);
    }
  }
  ssize_t (*real)(int, void*, size_t) = dlsym(RTLD_NEXT, "read");
  return real(fd, buf, n);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  hold_at("renameat");
  const char* fails = getenv("KOVA_TEST_RENAME_FAILS");
  if (fails != NULL && *fails != '\0' && strcmp(to, fails) == 0) {
    errno = EIO;
    return -1;
  }
  int (*real)(int, const char*, int, const char*) =
      dlsym(RTLD_NEXT, "renameat");
  return real(from_dir, from, to_dir, to);
}

int flock(int fd, int operation) {
  if (env_number("KOVA_TEST_NO_LOCKS", 0) != 0) {
    errno = ENOLCK;
    return -1;
  }
  int (*real)(int, int) = dlsym(RTLD_NEXT, "flock");
  return real(fd, operation);
}

int clock_gettime(clockid_t id, struct timespec* ts) {
  int (*real)(clockid_t, struct timespec*) = dlsym(RTLD_NEXT, "clock_gettime");
  int r = real(id, ts);
  long speed = env_number("KOVA_TEST_CLOCK_SPEED", 1);
  if (r != 0 || id != CLOCK_MONOTONIC || speed <= 1) return r;
  static long long base = -1;
  long long now = (long long)ts->tv_sec * 1000000000LL + ts->tv_nsec;
  if (base < 0) base = now;
  now = base + (now - base) * speed;
  ts->tv_sec = (time_t)(now / 1000000000LL);
  ts->tv_nsec = (long)(now % 1000000000LL);
  return r;
}
