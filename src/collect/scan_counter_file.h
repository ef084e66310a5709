// SPDX-License-Identifier: MIT
// The download counter scan: "@", "d" and a number token, wherever they stand
// in a DESCRIPT.ION file.
#ifndef KORVENAL_COLLECT_SCAN_COUNTER_FILE_H_
#define KORVENAL_COLLECT_SCAN_COUNTER_FILE_H_

#include <cstdint>

#include "scan/plain_counters.h"
#include "text/short_text.h"

extern ScanFile CounterFile;

// Adds the low 16 bits of every positive counter in the file `name` to the
// Downloads of row `row`, modulo 65536, up to the end or the first Ctrl-Z,
// and returns the failure of its open (0 when the file was read). The
// phases' watcher is told the counters as they were before the cut, so that
// a sum that wrapped can be told. A file that cannot be opened adds nothing
// and is no failure; an invalid token adds nothing and the scan reads on
// behind it; a failed read ends the run with "Read error: " and `name`.
uint16_t ScanCounterFile(const ShortText<>& name, int16_t row);

// What the scan of one counter file found.
struct CounterSum {
  uint16_t downloads = 0;     // the positive counters' low 16 bits, summed modulo 65536
  uint64_t counted = 0;       // the positive counters before their cut, for the watcher
  uint16_t read_failure = 0;  // the read that failed, which ends the scan
};

// Reads `file`, open to read, to its end or first Ctrl-Z as ScanCounterFile
// does, and closes it; touches no row, tells no watcher and fails nothing.
// Works on the calling thread's own pending failure (none may be pending
// when it starts), so a thread that reads for the main thread runs it too.
CounterSum SumOpenCounterFile(ScanFile& file);

// What ScanCounterFile does with a sum once the file is done with: tells the
// phases' watcher of what it counted, adds it to row `row` and ends the run
// with "Read error: " and `name` when a read failed.
void CommitCounterSum(const CounterSum& sum, const ShortText<>& name, int16_t row);

// The description file unbound, as at the start.
void ResetCounterScan();

#endif  // KORVENAL_COLLECT_SCAN_COUNTER_FILE_H_
