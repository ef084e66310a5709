// The counter scan's fast path over a text file: the common counters of each
// read buffer, found by the counter search and read by the branchless parse,
// and summed without a call per byte. Everything else is left to the file's
// general readers, which stay the definition.
#ifndef KORVENAL_FILES_PLAIN_COUNTERS_H_
#define KORVENAL_FILES_PLAIN_COUNTERS_H_

#include <cstdint>

#include "files/text_file.h"

// Reads on over every common counter ("@d", one to eight decimal digits and
// a byte of 0x20 or below behind them, within one buffer) and the bytes
// between them, and returns the sum of their values. Stops in
// front of the first "@" that does not start such a counter, in front of a
// Ctrl-Z, or at the end. It consumes and adds what a loop of AtEnd, ReadChar
// ("@"), ReadChar ("d") and ReadNumber would over the same bytes. Idle while
// a failure is pending; on a file not open for reading it gives 0 and raises
// kNotOpenForReading.
uint64_t SumPlainCounters(InputFile& file);

#endif  // KORVENAL_FILES_PLAIN_COUNTERS_H_
