// SPDX-License-Identifier: MIT
// BarLength against whole-number rounding for every pair of counts a ranking
// can produce: a count of 1 to 65535 against a total that holds it and at
// most nine other counts. Some 3.9 * 10^10 pairs, spread over every core;
// its own program, run in the normal build only, where it takes seconds.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "report/write_ansi_report.h"

namespace {

constexpr uint32_t kMostDownloads = 65535;
constexpr uint32_t kMostTotal = 10 * kMostDownloads;

// The pairs of every total in [first, end) on which BarLength differs from
// the rounding of 20 * count / total found by stepping: the quotient and
// remainder grow by 20 from one count to the next, without a division.
uint64_t MismatchesForTotals(uint32_t first, uint32_t end, uint64_t& pairs) {
  uint64_t mismatches = 0;
  for (uint32_t total = first; total < end; ++total) {
    const uint32_t least = total > 9 * kMostDownloads ? total - 9 * kMostDownloads : 1;
    const uint32_t most = total < kMostDownloads ? total : kMostDownloads;
    uint32_t whole = 20 * (least - 1) / total;
    uint32_t rest = 20 * (least - 1) % total;
    for (uint32_t downloads = least; downloads <= most; ++downloads) {
      rest += 20;
      while (rest >= total) {
        rest -= total;
        ++whole;
      }
      const bool up = 2 * rest > total || (2 * rest == total && whole % 2 == 1);
      const int expected = static_cast<int>(whole + up);
      mismatches += BarLength(static_cast<uint16_t>(downloads), static_cast<int32_t>(total)) !=
                    expected;
    }
    pairs += most - least + 1;
  }
  return mismatches;
}

TEST(BarLength, RoundsEveryPairOfTheDomainExactly) {
  constexpr uint32_t kTotalsPerTask = 1024;
  std::atomic<uint32_t> next_total{1};
  std::atomic<uint64_t> mismatches{0};
  std::atomic<uint64_t> pairs{0};
  auto work = [&] {
    uint64_t own_pairs = 0;
    uint64_t own_mismatches = 0;
    for (;;) {
      uint32_t first = next_total.fetch_add(kTotalsPerTask);
      if (first > kMostTotal) break;
      uint32_t end = first + kTotalsPerTask < kMostTotal + 1 ? first + kTotalsPerTask
                                                             : kMostTotal + 1;
      own_mismatches += MismatchesForTotals(first, end, own_pairs);
    }
    mismatches += own_mismatches;
    pairs += own_pairs;
  };
  unsigned threads = std::thread::hardware_concurrency();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < (threads > 0 ? threads : 1); ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  // Every count against every total from itself up to nine more counts.
  EXPECT_EQ(pairs.load(), uint64_t{kMostDownloads} * (9 * kMostDownloads + 1));
  EXPECT_EQ(mismatches.load(), 0u);
}

}  // namespace
