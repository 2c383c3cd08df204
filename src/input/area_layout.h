// The file-area file: records of 1280 bytes, no header, no trailer. Only the
// fields below are read; every other byte is the BBS's own.
#pragma once

#include <cstddef>

constexpr size_t kAreaRecordSize = 1280;

constexpr size_t kAreaNameOffset = 6;
constexpr size_t kAreaNameRoom = 41;
constexpr size_t kAreaDirectoryOffset = 47;
constexpr size_t kAreaDirectoryRoom = 162;
constexpr size_t kFileListPathOffset = 209;
constexpr size_t kFileListPathRoom = 163;
constexpr size_t kSkipFlagOffset = 372;  // 16-bit little-endian
constexpr size_t kSkipFlagSize = 2;

static_assert(kAreaNameOffset + kAreaNameRoom == kAreaDirectoryOffset);
static_assert(kAreaDirectoryOffset + kAreaDirectoryRoom == kFileListPathOffset);
static_assert(kFileListPathOffset + kFileListPathRoom == kSkipFlagOffset);
static_assert(kSkipFlagOffset + kSkipFlagSize <= kAreaRecordSize);
