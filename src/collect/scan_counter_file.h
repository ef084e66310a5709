// The download counter scan: "@", "d" and a number token, wherever they stand
// in a DESCRIPT.ION file.
#ifndef KORVENAL_COLLECT_SCAN_COUNTER_FILE_H_
#define KORVENAL_COLLECT_SCAN_COUNTER_FILE_H_

#include <cstdint>

#include "scan/plain_counters.h"
#include "text/short_text.h"

extern ScanFile CounterFile;

// What a ScanCounterFile met: the failure of its open (0 when the file was
// read), and the sum of the positive counters it added before the cut to 16
// bits and to 65536, so that a sum that wrapped can be told.
struct CounterScanSeen {
  uint16_t open_failure = 0;
  uint64_t counted = 0;
};

// Adds the low 16 bits of every positive counter in the file `name` to the
// Downloads of row `row`, modulo 65536, up to the end or the first Ctrl-Z,
// and returns what it met. A file that cannot be opened adds nothing and is
// no failure; an invalid token adds nothing and the scan reads on behind it;
// a failed read ends the run with "Read error: " and `name`.
CounterScanSeen ScanCounterFile(const ShortText<>& name, int16_t row);

// The description file unbound, as at the start.
void ResetCounterScan();

#endif  // KORVENAL_COLLECT_SCAN_COUNTER_FILE_H_
