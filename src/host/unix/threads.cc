// SPDX-License-Identifier: MIT
// The threads the host starts, and the processors a run may use, with a
// thread placed on one of them, where the system has processor masks
// (KORVENAL_HAVE_SCHED_AFFINITY); elsewhere one, and no placing.
#include <pthread.h>
#include <sched.h>

#include <cstdint>

#include "host/host.h"

namespace {

// What each started thread runs, by its index.
void (*thread_runs[kHostMaxThreads])(int index);

void* RunThread(void* index_pointer) {
  int index = static_cast<int>(reinterpret_cast<intptr_t>(index_pointer));
  thread_runs[index](index);
  return nullptr;
}

}  // namespace

bool HostStartThread(void (*run)(int index), int index, HostThread& thread) {
  if (index < 0 || index >= kHostMaxThreads) return false;
  thread_runs[index] = run;
  pthread_t started;
  if (pthread_create(&started, nullptr, RunThread,
                     reinterpret_cast<void*>(static_cast<intptr_t>(index))) != 0) {
    return false;
  }
  thread = static_cast<HostThread>(started);
  return true;
}

void HostJoinThread(HostThread thread) { pthread_join(static_cast<pthread_t>(thread), nullptr); }

#if KORVENAL_HAVE_SCHED_AFFINITY

namespace {

// The run's mask as it was at start: threads placed later take their
// processor from it, not from a mask that an earlier placing narrowed.
bool MaskAtStart(cpu_set_t& mask) {
  static cpu_set_t at_start;
  static const bool known = sched_getaffinity(0, sizeof at_start, &at_start) == 0;
  mask = at_start;
  return known;
}

}  // namespace

int HostUsableProcessors() {
  cpu_set_t mask;
  if (!MaskAtStart(mask)) return 1;
  int count = CPU_COUNT(&mask);
  return count > 0 ? count : 1;
}

void HostPlaceThreadOn(int index) {
  cpu_set_t mask;
  if (!MaskAtStart(mask)) return;
  int count = CPU_COUNT(&mask);
  if (count <= 1) return;
  int wanted = index % count;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &mask) || wanted-- != 0) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // A thread that cannot be placed runs where the system puts it.
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

#else

int HostUsableProcessors() { return 1; }

void HostPlaceThreadOn(int /*index*/) {}

#endif
