// SPDX-License-Identifier: MIT
#include "collect/counter_readers.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

#include "files/failure.h"
#include "scan/counter_search.h"

CounterReading CounterReadingSetup;

namespace {

// Each slot's buffer apart from its file, so that the buffers stay in
// zero-filled storage, untouched until a large file comes.
ScanBuffer slot_buffers[kCounterReadSlots];

template <size_t... Slot>
constexpr std::array<ScanFile, sizeof...(Slot)> MakeSlotFiles(std::index_sequence<Slot...>) {
  return {ScanFile{slot_buffers[Slot]}...};
}
constinit std::array<ScanFile, kCounterReadSlots> slot_files =
    MakeSlotFiles(std::make_index_sequence<kCounterReadSlots>());

// How often a main thread that waits for a reader looks at the break key.
constexpr std::chrono::milliseconds kBreakLookInterval{2};

// What the readers and the main thread wait on, made when the first reader
// starts: a run that starts none runs no code for it, at start or at exit.
struct Waits {
  std::mutex lock;
  std::condition_variable work_waiting;  // readers wait for a file
  std::condition_variable file_read;     // the main thread waits for a sum
};

Waits& Shared() {
  static Waits waits;
  return waits;
}

// Everything below is shared with the readers, under Shared().lock.
int queue[kCounterReadSlots];
int queue_head = 0;
int queued = 0;
bool stopping = false;
bool finished[kCounterReadSlots] = {};
CounterSum sums[kCounterReadSlots];

uintptr_t readers[kMaxCounterReaders];
int readers_started = 0;

// The file handed over longest ago and not yet begun; the lock held, and at
// least one queued.
int TakeQueued() {
  int slot = queue[queue_head];
  queue_head = (queue_head + 1) % kCounterReadSlots;
  --queued;
  return slot;
}

void ReadHandedFiles(int index) {
  LeaveBreaksToMainThread();
  if (CounterReadingSetup.place_on_processor != nullptr) {
    // From the mask's second processor on: the first is left to the main
    // thread, which the system places.
    CounterReadingSetup.place_on_processor(index + 1);
  }
  for (;;) {
    int slot;
    {
      std::unique_lock<std::mutex> held(Shared().lock);
      Shared().work_waiting.wait(held, [] { return queued != 0 || stopping; });
      if (queued == 0) return;
      slot = TakeQueued();
    }
    CounterSum sum = SumOpenCounterFile(slot_files[static_cast<size_t>(slot)]);
    {
      std::lock_guard<std::mutex> held(Shared().lock);
      sums[slot] = sum;
      finished[slot] = true;
    }
    Shared().file_read.notify_one();
  }
}

void StartReaders() {
  const CounterReading& setup = CounterReadingSetup;
  if (setup.start_thread == nullptr) return;
  // The search's kernel is chosen once, here, rather than by the first
  // readers at the same time.
  ChosenSearchKernel();
  int count = setup.threads < kMaxCounterReaders ? setup.threads : kMaxCounterReaders;
  stopping = false;
  while (readers_started < count &&
         setup.start_thread(ReadHandedFiles, readers_started, readers[readers_started])) {
    ++readers_started;
  }
}

}  // namespace

ScanFile& CounterReadSlotFile(int slot) { return slot_files[static_cast<size_t>(slot)]; }

bool HandToCounterReader(int slot) {
  if (readers_started == 0) StartReaders();
  if (readers_started == 0) return false;
  {
    std::lock_guard<std::mutex> held(Shared().lock);
    finished[slot] = false;
    queue[(queue_head + queued) % kCounterReadSlots] = slot;
    ++queued;
  }
  Shared().work_waiting.notify_one();
  return true;
}

bool CounterReaderFinished(int slot) {
  std::lock_guard<std::mutex> held(Shared().lock);
  return finished[slot];
}

CounterSum TakeCounterReaderSum(int slot) {
  std::unique_lock<std::mutex> held(Shared().lock);
  while (!finished[slot]) {
    // A file that no reader has begun is read here rather than waited for:
    // the oldest first, which is `slot` itself when it is still queued.
    if (queued != 0) {
      int oldest = TakeQueued();
      held.unlock();
      CounterSum sum = SumOpenCounterFile(slot_files[static_cast<size_t>(oldest)]);
      held.lock();
      sums[oldest] = sum;
      finished[oldest] = true;
      continue;
    }
    Shared().file_read.wait_for(held, kBreakLookInterval);
    held.unlock();
    StopIfBreakRequested();
    held.lock();
  }
  finished[slot] = false;
  return sums[slot];
}

void StopCounterReaders() {
  if (readers_started == 0) return;
  {
    std::lock_guard<std::mutex> held(Shared().lock);
    stopping = true;
  }
  Shared().work_waiting.notify_all();
  for (int i = 0; i < readers_started; ++i) CounterReadingSetup.join_thread(readers[i]);
  readers_started = 0;
  stopping = false;
}
