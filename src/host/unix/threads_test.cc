// SPDX-License-Identifier: MIT
// The processors of the run's mask, and a thread placed on one of them.
#include <sched.h>

#include <iterator>
#include <set>
#include <thread>

#include "gtest/gtest.h"
#include "host/host.h"

namespace {

// The processor numbers in the calling thread's mask, in order.
std::set<int> ProcessorsOfThisThread() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::set<int> processors;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) processors.insert(cpu);
  }
  return processors;
}

TEST(HostProcessors, AreThoseOfTheMaskTheRunStartedWith) {
  EXPECT_EQ(HostUsableProcessors(), static_cast<int>(ProcessorsOfThisThread().size()));
}

TEST(HostProcessors, EachIndexPlacesAThreadOnAProcessorOfItsOwnAndTheyWrapAround) {
  std::set<int> mask = ProcessorsOfThisThread();
  if (mask.size() < 2) GTEST_SKIP() << "this run may use one processor: nothing is placed";
  int count = static_cast<int>(mask.size());
  std::set<int> placed_on;
  for (int index = 0; index <= count; ++index) {
    std::set<int> after;
    std::thread([&] {
      HostPlaceThreadOn(index);
      after = ProcessorsOfThisThread();
    }).join();
    ASSERT_EQ(after.size(), 1u) << "index " << index;
    int processor = *after.begin();
    EXPECT_EQ(mask.count(processor), 1u) << "index " << index << ": processor " << processor;
    // The index-th processor of the mask, counted from 0 and around.
    EXPECT_EQ(processor, *std::next(mask.begin(), index % count)) << "index " << index;
    if (index < count) placed_on.insert(processor);
  }
  EXPECT_EQ(static_cast<int>(placed_on.size()), count);
  // The test's own thread was never placed.
  EXPECT_EQ(ProcessorsOfThisThread(), mask);
}

}  // namespace
