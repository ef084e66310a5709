// SPDX-License-Identifier: MIT
// A few threads that read and sum counter files ahead of the collection,
// which opens each file on the main thread (the names' lookup stays there,
// in list order) and hands over the large ones. The collection takes their
// sums back in list order, so that the table, the watcher's events, the
// failures and the break end a run as they do when the main thread reads
// every file itself.
#ifndef KORVENAL_COLLECT_COUNTER_READERS_H_
#define KORVENAL_COLLECT_COUNTER_READERS_H_

#include <cstdint>

#include "collect/scan_counter_file.h"
#include "scan/plain_counters.h"

// The most threads that read counter files.
inline constexpr int kMaxCounterReaders = 8;
// Files handed over and not yet taken back: enough to keep every reader
// busy while the main thread waits for the oldest.
inline constexpr int kCounterReadSlots = 2 * kMaxCounterReaders;

// How the collection reads, set by the driver before the phases from what
// the host gives. With `threads` 1 the main thread reads every file as it
// goes; with more, that many threads read the files larger than one read
// buffer: each is started by `start_thread` (false when it cannot be: the
// main thread reads what it would have read) with an index of its own,
// placed on a processor of its own by `place_on_processor`, and waited for
// by `join_thread` at the end of the list.
struct CounterReading {
  int threads = 1;
  bool (*start_thread)(void (*run)(int index), int index, uintptr_t& thread) = nullptr;
  void (*join_thread)(uintptr_t thread) = nullptr;
  void (*place_on_processor)(int index) = nullptr;
};
extern CounterReading CounterReadingSetup;

// The file of slot `slot` (0 to kCounterReadSlots - 1), into which the
// collection moves a file it opened before handing it over.
ScanFile& CounterReadSlotFile(int slot);

// Hands the file of slot `slot`, open to read and not yet read, to the next
// free reader, and starts the readers at the first file handed over. False,
// with nothing handed over, when no reader could be started.
bool HandToCounterReader(int slot);

// Whether the reader has finished the file of `slot`.
bool CounterReaderFinished(int slot);

// Waits for the file of `slot` to be read and returns its sum, reading on the
// main thread, meanwhile, the files handed over that no reader has begun
// (`slot` itself when it is one); the break key ends the run while it
// waits, as it would during a read.
CounterSum TakeCounterReaderSum(int slot);

// Ends the readers once what was handed over is read, and waits for them.
void StopCounterReaders();

#endif  // KORVENAL_COLLECT_COUNTER_READERS_H_
