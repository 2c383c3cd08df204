/*
 * Sorts an errno into a kind with one switch, and takes its wording from the C library.
 */
#include "platform/file_errors.h"

#include <cerrno>
#include <cstring>

FileErrorKind file_error_kind(int error) {
  switch (error) {
    case 0:
      return FileErrorKind::kNone;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileErrorKind::kNoPermission;
    case EISDIR:
      return FileErrorKind::kIsDirectory;
    case EEXIST:
      return FileErrorKind::kExists;
    case EMFILE:
    case ENFILE:
      return FileErrorKind::kNoHandles;
    case ENOENT:
    case ENOTDIR:
      return FileErrorKind::kNotFound;
    case EMLINK:
      return FileErrorKind::kOtherNames;
    default:
      return FileErrorKind::kOther;
  }
}

// The text follows the locale, and a later strerror call may overwrite it.
const char* system_reason(int error) { return std::strerror(error); }

const char* english_reason(int error) {
  // Null for a number glibc does not know, hence the fallback below.
  const char* text = ::strerrordesc_np(error);
  return text != nullptr ? text : "unknown error";
}
