#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/lock_wait.h"
#include "platform/private_temp.h"
#include "platform/signals.h"

namespace {

constexpr int kNameTries = 64;
// Where locks may be local to one host, a dot-file must also be this old
// before it counts as left over.
constexpr time_t kNetworkStaleSeconds = 60 * 60;

int open_at(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A dot-name: a BBS's file listing offers no such file to its callers. Not
// guessable, so that no one can hold the name ready for the run.
std::string new_temp_name(const FileReplacement& r) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string temp = temp_name_stem(r.name, r.name_max);
  for (size_t i = 0; i < kTempNameLetters; ++i)
    temp += kLetters[random() % (sizeof kLetters - 1)];
  return temp;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rename is only lasting once the directory is on the disk too. An
// O_PATH descriptor cannot be synced, so the directory is opened for reading
// where it may be; a drop box cannot be, and keeps the old behaviour.
void sync_directory(int dir) {
  int fd = open_at(dir, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

// Whether `name` in `dir` is still the file open as `fd`.
bool still_named(int dir, const std::string& name, int fd) {
  struct stat by_name, by_fd;
  return ::fstatat(dir, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &by_fd) == 0 && same_file(by_name, by_fd);
}

bool try_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A filesystem without O_TMPFILE says so in one of these ways, by its age.
bool unnamed_unsupported(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// Unnamed in `dir` and, for the file to be named later without privilege,
// reachable through /proc.
int create_unnamed(int dir, const char* where, mode_t mode, FileHandle& out) {
  int fd = open_at(dir, where, O_TMPFILE | O_RDWR, mode);
  if (fd < 0) return errno;
  FileHandle f(fd);
  try_lock(fd);  // no one else can see it yet
  struct stat by_proc, by_fd;
  if (::stat(proc_path(fd).c_str(), &by_proc) != 0 ||
      ::fstat(fd, &by_fd) != 0 || !same_file(by_proc, by_fd))
    return EOPNOTSUPP;
  out = std::move(f);
  return 0;
}

int create_named(FileReplacement& r, FileHandle& content) {
  int err = EEXIST;
  for (int i = 0; i < kNameTries; ++i) {
    std::string temp = new_temp_name(r);
    // Named before it exists: a signal in between removes nothing else.
    int slot = signals_remove_on_death(r.directory.fd, temp.c_str());
    int fd =
        open_at(r.directory.fd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      err = errno;
      signals_keep(slot);
      if (err == EEXIST) continue;
      return err;
    }
    FileHandle f(fd);
    // Another run's sweep may take a file between its creation and its
    // lock: then it is another name's turn. Where the filesystem has no
    // locks, no sweep can take one either, and the file goes unlocked.
    bool ours = try_lock(fd) || errno != EWOULDBLOCK;
    if (!ours || !still_named(r.directory.fd, temp, fd)) {
      if (still_named(r.directory.fd, temp, fd))
        ::unlinkat(r.directory.fd, temp.c_str(), 0);
      signals_keep(slot);
      continue;
    }
    r.temp_name = temp;
    r.death_slot = slot;
    content = std::move(f);
    return 0;
  }
  return err;
}

bool on_network_filesystem(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case 0x00C36400:  // Ceph
    case 0x65735546:  // FUSE: sshfs and its kind
      return true;
    default:
      return false;
  }
}

// A dot-file is left over when no run holds its lock, it is still the file
// under that name once locked, and, where locks may be one host's own, it
// has not been written to for an hour.
void sweep_one(int dir, const char* name) {
  int fd = open_at(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  FileHandle f(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !try_lock(fd) ||
      !still_named(dir, name, fd))
    return;
  if (on_network_filesystem(fd) &&
      std::time(nullptr) - st.st_mtime < kNetworkStaleSeconds)
    return;
  ::unlinkat(dir, name, 0);
}

// Two runs never interleave their copies. A filesystem that has no locks
// leaves the copy unguarded rather than impossible. Another's lock is
// waited for (platform/lock_wait.h): where the commit holds the ending
// signals, one of them ends the wait with the old file untouched.
int lock_target(int fd, const WaitHook& hook) {
  int err = lock_waiting(fd, hook);
  return err == EWOULDBLOCK || err == EINTR ? err : 0;
}

// Whether the run holds the old file's lock already, as its set's.
bool locked_by_set(const FileReplacement& r) {
  struct stat st;
  return r.set_lock.is_open() && ::fstat(r.target.fd, &st) == 0 &&
         r.set_lock.identity == FileIdentity{st.st_dev, st.st_ino, true};
}

}  // namespace

int replacement_open_set_lock(const FileReplacement& r, FileHandle& out) {
  // An O_PATH descriptor cannot be locked.
  int fd = open_at(r.directory.fd, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  FileHandle dir(fd);
  dir.identity = identity_of(dir);
  out = std::move(dir);
  return 0;
}

int replacement_open_old_file(const FileReplacement& r, FileHandle& out) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = open_at(r.directory.fd, r.name.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == EACCES)
    fd = open_at(r.directory.fd, r.name.c_str(), O_WRONLY | flags);
  if (fd < 0) return errno;
  FileHandle f(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  f.identity = FileIdentity{st.st_dev, st.st_ino, true};
  out = std::move(f);
  return 0;
}

bool replacement_names(const FileReplacement& r, const FileHandle& file) {
  return still_named(r.directory.fd, r.name, file.fd);
}

std::string temp_name_stem(const std::string& name, long name_max) {
  const size_t room = name_max > 0 ? static_cast<size_t>(name_max) : 255;
  // Two dots and the letters, at the least a byte of the name.
  if (room < kTempNameLetters + 3) return ".";
  size_t keep = name.size();
  if (keep + kTempNameLetters + 2 > room) {
    keep = room - kTempNameLetters - 2;
    // Not in the middle of a UTF-8 character: some filesystems refuse that.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
      --keep;
  }
  return "." + name.substr(0, keep) + ".";
}

bool is_temp_name(const std::string& stem, std::string_view candidate) {
  if (candidate.size() != stem.size() + kTempNameLetters ||
      !candidate.starts_with(stem))
    return false;
  for (char ch : candidate.substr(stem.size()))
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))) return false;
  return true;
}

int replacement_open_directory(const std::string& path, FileReplacement& r) {
  int fd = open_at(AT_FDCWD, path.c_str(), O_PATH | O_DIRECTORY);
  if (fd < 0) return errno;
  r.directory = FileHandle(fd);
  // The dot-names must fit where a name just fits.
  errno = 0;
  long max = ::fpathconf(fd, _PC_NAME_MAX);
  if (max > 0) r.name_max = max;
  return 0;
}

NameKind replacement_target_kind(const FileReplacement& r) {
  return kind_at(r.directory, r.name);
}

FileIdentity replacement_target_identity(const FileReplacement& r) {
  struct stat st;
  if (!r.directory.is_open() ||
      ::fstatat(r.directory.fd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

int replacement_create(FileReplacement& r, FileHandle& content) {
  int err = create_unnamed(r.directory.fd, ".", 0666, content);
  if (err == 0 || !unnamed_unsupported(err)) return err;
  return create_named(r, content);
}

int replacement_open_target(FileReplacement& r) {
  if (r.target.is_open()) return 0;
  // Never created, never followed; O_NONBLOCK so that a FIFO put there
  // cannot hold the open.
  int fd = open_at(r.directory.fd, r.name.c_str(),
                   O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  FileHandle f(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_nlink != 1) return EMLINK;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  r.target = std::move(f);
  return 0;
}

int replacement_create_aside(FileReplacement& r, FileHandle& content,
                             std::string& where) {
  where.clear();
  if (int err = replacement_open_target(r)) return err;
  if (int err = make_private_temp(content, where)) {
    r.target = FileHandle();
    return err;
  }
  r.aside_directory = std::move(where);
  where.clear();
  return 0;
}

void replacement_sweep(const FileReplacement& r) {
  int fd = open_at(r.directory.fd, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;  // a drop box: nothing to be seen, nothing to sweep
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (struct dirent* e = ::readdir(listing))
    if (is_temp_name(temp_name_stem(r.name, r.name_max), e->d_name) &&
        r.temp_name != e->d_name)
      sweep_one(r.directory.fd, e->d_name);
  ::closedir(listing);
}

int replacement_finish(FileReplacement& r, const FileHandle& content) {
  if (int err = sync_file(content)) return err;
  struct stat st;
  if (::fstat(content.fd, &st) != 0) return errno;
  r.length = st.st_size;
  if (r.target.is_open()) return 0;  // the old file stays, modes and all
  // As editors keep them: the group where the run may set it, then the
  // read and write bits, never a set-id or execute bit.
  struct stat old;
  if (::fstatat(r.directory.fd, r.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) ==
          0 &&
      S_ISREG(old.st_mode)) {
    if (old.st_gid != st.st_gid &&
        ::fchown(content.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not a group of the run's: the run's own stands.
    }
    if (::fchmod(content.fd, old.st_mode & 0666) != 0) return errno;
  }
  return 0;
}

int replacement_rename(FileReplacement& r, const FileHandle& content) {
  int err = EEXIST;
  for (int i = 0; r.temp_name.empty() && i < kNameTries; ++i) {
    std::string temp = new_temp_name(r);
    int slot = signals_remove_on_death(r.directory.fd, temp.c_str());
    if (::linkat(AT_FDCWD, proc_path(content.fd).c_str(), r.directory.fd,
                 temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      r.temp_name = temp;
      r.death_slot = slot;
      break;
    }
    err = errno;
    signals_keep(slot);
    if (err != EEXIST) return err;
  }
  if (r.temp_name.empty()) return err;
  if (::renameat(r.directory.fd, r.temp_name.c_str(), r.directory.fd,
                 r.name.c_str()) != 0)
    return errno;
  signals_keep(r.death_slot);
  r.death_slot = -1;
  r.temp_name.clear();
  sync_directory(r.directory.fd);
  return 0;
}

int replacement_reserve(FileReplacement& r) {
  // What has the name once the lock is held is what is copied into: a file
  // moved aside or given another name since it was opened is let go.
  for (int i = 0;; ++i) {
    if (!locked_by_set(r))
      if (int err = lock_target(r.target.fd, r.lock_wait)) return err;
    if (still_named(r.directory.fd, r.name, r.target.fd)) break;
    if (i == kNameTries) return EAGAIN;
    r.target = FileHandle();
    if (int err = replacement_open_target(r)) return err;
  }
  struct stat st;
  if (::fstat(r.target.fd, &st) != 0) return errno;
  if (st.st_nlink != 1) return EMLINK;
  const int fd = r.target.fd;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
      limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(r.length) > limit.rlim_cur)
    return EFBIG;
  if (r.length > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, r.length) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    return errno;
  return 0;
}

int replacement_copy(FileReplacement& r, const FileHandle& content,
                     char* buffer, size_t size) {
  for (off_t at = 0; at < r.length;) {
    ssize_t got = ::pread(content.fd, buffer, size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the new file shrank: nothing a run does
    for (ssize_t put_at = 0; put_at < got;) {
      ssize_t put = ::pwrite(r.target.fd, buffer + put_at,
                             static_cast<size_t>(got - put_at), at + put_at);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      put_at += put;
    }
    at += got;
  }
  if (::ftruncate(r.target.fd, r.length) != 0) return errno;
  return sync_file(r.target);
}

void replacement_abandon(FileReplacement& r, FileHandle& content) {
  if (!r.temp_name.empty() && r.directory.is_open())
    ::unlinkat(r.directory.fd, r.temp_name.c_str(), 0);
  signals_keep(r.death_slot);
  r.death_slot = -1;
  r.temp_name.clear();
  close_file(content);
  close_file(r.target);
}
