// SPDX-License-Identifier: MIT
// The threads the host starts for the counter readers, on every host.
#include <atomic>

#include "gtest/gtest.h"
#include "host/host.h"

namespace {

// Starts host threads that each mark an atomic slot of their own, joins them, then reads the whole
// table; indexes outside the table must be refused.
std::atomic<int> ran_with[kHostMaxThreads];

// The added 100 tells a run with index 0 from a cleared slot: index 0 stores 100, index 7 stores
// 107.
void NoteIndex(int index) { ran_with[index].store(index + 100); }

TEST(HostThreads, EachStartedThreadRunsWithItsIndexAndIsJoined) {
  for (auto& slot : ran_with) slot.store(0);
  const int indexes[] = {0, 1, 7, kHostMaxThreads - 1};
  HostThread threads[4] = {};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(HostStartThread(NoteIndex, indexes[i], threads[i])) << indexes[i];
  }
  for (HostThread thread : threads) HostJoinThread(thread);
  for (int index = 0; index < kHostMaxThreads; ++index) {
    bool started = index == 0 || index == 1 || index == 7 || index == kHostMaxThreads - 1;
    EXPECT_EQ(ran_with[index].load(), started ? index + 100 : 0) << index;
  }
}

TEST(HostThreads, AnIndexOutsideTheTableStartsNothing) {
  HostThread thread = 0;
  // kHostMaxThreads itself is already one past the last slot.
  for (int index : {-1, kHostMaxThreads, kHostMaxThreads + 5}) {
    EXPECT_FALSE(HostStartThread(NoteIndex, index, thread)) << index;
  }
}

TEST(HostProcessors, TheRunMayUseAtLeastOne) { EXPECT_GE(HostUsableProcessors(), 1); }

}  // namespace
