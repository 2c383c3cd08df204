// What the errno of a failed file operation means to kova, sorted here and
// nowhere else: the kinds that its choices and its screen reasons turn on,
// and the system's own words for the lines on standard error.
#pragma once

enum class FileErrorKind {
  kNone,          // 0: no failure
  kNoPermission,  // refused: access, permission, a read-only filesystem
  kIsDirectory,
  kExists,
  kNoHandles,   // the process's or the system's descriptors are used up
  kNotFound,    // a missing file or a missing directory on the way
  kOtherNames,  // a file that has more names than the one replaced (EMLINK)
  kOther,
};

FileErrorKind file_error_kind(int error);
// strerror's text for `error`.
const char* system_reason(int error);
// The same in English whatever the locale, for the forms, whose text is
// English and UTF-8 ("No such file or directory").
const char* english_reason(int error);
