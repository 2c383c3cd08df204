// The host side of replacing a named file whole: the new content is built in
// a file of its own, complete and on the disk before the name is touched,
// then renamed over the name or, where that is refused, copied into the old
// file under a lock. Failures come back as an errno value (0 is success);
// nothing here prints.
//
// The new file is unnamed while it is written where the filesystem allows it
// (O_TMPFILE), so that a run killed on the way leaves nothing behind; it is
// named with a dot-name just before the rename. Elsewhere it has the
// dot-name from the start. Each run holds an exclusive flock on its own new
// file, which is how a later run tells a live run's dot-file from the
// leftover of a killed one; where the filesystem has no locks, the file
// goes unlocked and no leftover is cleared.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/lock_wait.h"

struct FileReplacement {
  FileHandle directory;   // where the name is, opened for lookups only
  std::string name;       // the name replaced, e.g. "kova.lst"
  std::string temp_name;  // its dot-name in `directory`; empty while unnamed
  long name_max = 255;    // the longest name `directory` takes
  int death_slot = -1;    // the signals' slot that removes temp_name
  // The copy's way: the old file, opened for writing and locked from
  // replacement_reserve() on. Open only on that way.
  FileHandle target;
  long long length = 0;         // of the new content, once prepared
  std::string aside_directory;  // the copy's way: where the content is built
  WaitHook lock_wait;  // who hears that the old file's lock is waited for
  // Where the directory cannot be read: the old file, locked by the run as
  // its set's lock until the set is committed. The copy's way locks through
  // it, never through a second descriptor, on which flock would wait for
  // the run itself.
  FileHandle set_lock;
};

// The random letters that end a dot-name.
constexpr size_t kTempNameLetters = 10;
// What `name`'s dot-names start with: "." + name + "." and the letters,
// where that fits in `name_max` bytes; else the name is cut (at a UTF-8
// character's start) so that it does.
std::string temp_name_stem(const std::string& name, long name_max);
// Whether `candidate` is a dot-name of that stem.
bool is_temp_name(const std::string& stem, std::string_view candidate);

// The name's directory opened for reading, as the lock that makes one
// run's outputs there one set against another run's; fails where the
// directory may not be read (a drop box).
int replacement_open_set_lock(const FileReplacement& r, FileHandle& out);
// Where it cannot be: the regular file at the name, opened only to be
// locked (for reading, else for writing), its identity known. Fails where
// no regular file is there.
int replacement_open_old_file(const FileReplacement& r, FileHandle& out);
// Whether `file` is still the file at the name: a file replaced by a
// rename since it was opened is not.
bool replacement_names(const FileReplacement& r, const FileHandle& file);

// Opens `path` for lookups and creating only: a directory that may not be
// listed (a drop box) serves as well as any.
int replacement_open_directory(const std::string& path, FileReplacement& r);
// What stands at the name now, not following a symbolic link.
NameKind replacement_target_kind(const FileReplacement& r);
// Which file that is; not known when nothing is.
FileIdentity replacement_target_identity(const FileReplacement& r);
// The functions below take the new file, `content` (read-write, locked by
// the run), apart from the rest: its writer holds it.
//
// The new file in the name's directory, 0666 less the umask.
int replacement_create(FileReplacement& r, FileHandle& content);
// The copy's way, when the directory takes no new file: the old file must
// be a regular file the run may write, with no other name (EMLINK), and the
// new content goes to an unnamed file under $TMPDIR, else /tmp.
// `where` names the temporary directory when it is that which failed.
int replacement_create_aside(FileReplacement& r, FileHandle& content,
                             std::string& where);
// Removes the dot-files of this name's pattern that no live run holds. Does
// nothing where the directory cannot be listed.
void replacement_sweep(const FileReplacement& r);

// The new content is all written: to the disk with it, and the old file's
// group and read-write bits onto it (when the old one is a regular file).
int replacement_finish(FileReplacement& r, const FileHandle& content);
// Puts the new file in place of the name.
int replacement_rename(FileReplacement& r, const FileHandle& content);
// The copy's way: opens the old file for it (where the rename was refused)
// unless replacement_create_aside() has.
int replacement_open_target(FileReplacement& r);
// The copy's way, before a byte of the old file changes: the old file
// locked against other runs (the file named so once locked, where the one
// opened was moved aside meanwhile; EMLINK where it has other names), the
// new length checked against the file-size limit and its room reserved
// where the filesystem can.
int replacement_reserve(FileReplacement& r);
// The copy's way: the new content over the old file's, cut to its length,
// to the disk. A failure here may leave the old file part old, part new.
int replacement_copy(FileReplacement& r, const FileHandle& content,
                     char* buffer, size_t size);
// Whatever the new file still holds goes, named or not.
void replacement_abandon(FileReplacement& r, FileHandle& content);
