// SPDX-License-Identifier: MIT
// The counter scan's fast path over a text file: the common counters of each
// read buffer, found by the counter search and read by the branchless parse,
// and summed without a call per byte. An "@" that the file's general readers
// would pass to no effect is passed here too; everything else is left to
// them, and they stay the definition.
#ifndef KORVENAL_SCAN_PLAIN_COUNTERS_H_
#define KORVENAL_SCAN_PLAIN_COUNTERS_H_

#include <cstddef>
#include <cstdint>

#include "files/text_file.h"
#include "scan/counter_search.h"

// Bytes behind a scanned file's buffer that the counter parse may look at
// without a bounds test per byte; what they hold never changes a result.
inline constexpr size_t kScanSlack = 16;

// What a ScanFile reads into: a buffer of kReadBufferSize with the slack
// behind it, and the marks that the search found in the buffer's current
// fill. It is kept apart from the file, so that a file built at compile time
// points into zero-filled storage instead of carrying its 64 KiB in the
// program's initialised data.
struct ScanBuffer {
  CounterMarks marks = {};
  char bytes[kReadBufferSize + kScanSlack] = {};  // the slack is read, so it starts defined
};

// A text file that the counter scan reads, over a ScanBuffer. Marks of an
// earlier fill are never used.
struct ScanFile : TextFile {
  constexpr explicit ScanFile(ScanBuffer& buffer)
      : TextFile(buffer.bytes, kReadBufferSize), marks(buffer.marks) {}
  ScanFile(const ScanFile&) = delete;
  ScanFile& operator=(const ScanFile&) = delete;

  CounterMarks& marks;
};

// ResetFile and no marks, as at the start of a run. A scanned file is reset
// by this alone: the marks name the fill they were found in, and ResetFile
// counts the fills from zero again.
void ResetScanFile(ScanFile& file);

// Reads on over every common counter ("@d", one to eight decimal digits and
// a byte of 0x20 or below behind them, within one buffer) and the bytes
// between them, and returns the sum of their values. It consumes and adds
// what a loop of AtEnd, ReadChar ("@"), ReadChar ("d") and ReadNumber would
// over the same bytes, a bad token's kInvalidNumber taken at once. Besides
// the common counters it passes, when the bytes that loop would take lie
// within the buffer, the "@" that it would pass to no effect: "@" and any
// byte but "d", and "@d" with a token behind it that is no number (no sign
// or "$" in front, and not all of it digits: a mail host, "3."), as much of
// it as ReadNumber reads. Stops in front of any other "@", in front of a
// Ctrl-Z, or at the end. Idle while a failure is pending; on a file not open
// for reading it gives 0 and raises kNotOpenForReading.
uint64_t SumPlainCounters(ScanFile& file);

#endif  // KORVENAL_SCAN_PLAIN_COUNTERS_H_
