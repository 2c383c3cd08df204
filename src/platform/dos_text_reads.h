// The fast way through a file list: a block's reads handed out where they
// stand, found by the block splitter of the widest kernel this CPU runs
// (dos_text_kernels.h), with dos_text_read taking only the few reads the
// rules make awkward.
#pragma once

#include <cstddef>

#include "platform/dos_text.h"

// The next reads, up to `room` of them, each exactly as dos_text_read would
// make it, handed out where they stand: in the block (a CR LF end made the LF
// in place) or, for a read the block cannot hand out whole, in `scratch`,
// which must hold `limit` bytes. The spans stay valid until the next call.
// Returns how many; 0 when the file has ended. A block is fetched only when
// no read is left in it, so dos_text_needs_block tells the caller before
// each call whether this one may wait on the file.
size_t dos_text_reads(DosTextReader& r, char* scratch, size_t limit,
                      DosTextSpan* out, size_t room);
