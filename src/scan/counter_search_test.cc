// SPDX-License-Identifier: MIT
#include "scan/counter_search.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "scan/counter_search_testing.h"
#include "support/program_state.h"
#include "support/scan_setup.h"

namespace {

std::vector<uint32_t> ByteLoopMarks(const std::string& bytes, size_t begin, size_t end) {
  std::vector<uint32_t> marks;
  for (size_t at = begin; at < end; ++at) {
    if (bytes[at] == '@' || bytes[at] == '\x1A') marks.push_back(static_cast<uint32_t>(at));
  }
  return marks;
}

// Random bytes in which about one in `spacing` is a mark; bytes next to the
// marks' values ('?', 'A', 0x19, 0x1B, 0xC0) stand in between.
std::string Text(size_t size, unsigned spacing, std::mt19937& random) {
  const char others[] = {'?', 'A', '\x19', '\x1B', '\xC0', 'd', ' ', '5'};
  std::string bytes(size, ' ');
  for (char& c : bytes) {
    if (random() % spacing == 0) {
      c = random() % 4 == 0 ? '\x1A' : '@';
    } else {
      c = others[random() % sizeof others];
    }
  }
  return bytes;
}

// Runs `kernel` over bytes[begin, end) of a buffer that ends exactly at
// `end`, so that the sanitizers see a read beyond it, and checks the marks
// against a byte loop and that nothing is written beyond the slack.
void ExpectByteLoopMarks(SearchKernel kernel, const std::string& text, size_t begin, size_t end,
                         const std::string& label) {
  std::vector<char> buffer(text.begin(), text.begin() + end);
  constexpr uint32_t kUntouched = 0xFFFFFFFF;
  std::vector<uint32_t> offsets(end - begin + kMarkSlack + 8, kUntouched);
  size_t count = FindCounterMarksWith(kernel, buffer.data(), begin, end, offsets.data());
  std::vector<uint32_t> expected = ByteLoopMarks(text, begin, end);
  ASSERT_EQ(std::vector<uint32_t>(offsets.begin(), offsets.begin() + count), expected) << label;
  for (size_t i = end - begin + kMarkSlack; i < offsets.size(); ++i) {
    ASSERT_EQ(offsets[i], kUntouched) << label << ": written beyond the slack";
  }
}

TEST(FindCounterMarks, EveryKernelFindsTheMarksAByteLoopFinds) {
  std::mt19937 random(11);
  for (SearchKernel kernel : MachineKernels()) {
    const std::string name = SearchKernelName(kernel);
    // Every length up to three blocks, from every start within a block.
    for (unsigned spacing : {1u, 3u, 70u}) {
      std::string text = Text(200, spacing, random);
      for (size_t begin = 0; begin < 64; ++begin) {
        for (size_t end = begin; end <= begin + 192 && end <= text.size(); ++end) {
          ExpectByteLoopMarks(kernel, text, begin, end,
                              name + " spacing " + std::to_string(spacing) + " [" +
                                  std::to_string(begin) + ", " + std::to_string(end) + ")");
        }
      }
    }
    // Whole buffers from one byte up to 1 MiB: sparse, dense, and none.
    for (size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{65536}, size_t{1} << 20}) {
      for (unsigned spacing : {1u, 2u, 72u, 1u << 30}) {
        ExpectByteLoopMarks(
            kernel, Text(size, spacing, random), 0, size,
            name + " size " + std::to_string(size) + " spacing " + std::to_string(spacing));
      }
    }
  }
}

// The program is built for each processor family's baseline; the faster
// kernels must come from the run-time choice.
TEST(FindCounterMarks, ChoosesTheFastestKernelTheProcessorHas) {
  ResetProgramState();
  SearchKernel chosen = ChosenSearchKernel();
  EXPECT_TRUE(MachineHasKernel(chosen));
  std::vector<SearchKernel> kernels = MachineKernels();
  EXPECT_EQ(chosen, kernels.back());
#if KORVENAL_X86_SEARCH
  EXPECT_GE(chosen, SearchKernel::kSse2);
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_GE(chosen, SearchKernel::kAvx2);
  }
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2")) {
    EXPECT_EQ(chosen, SearchKernel::kAvx512);
  }
#elif KORVENAL_NEON_SEARCH
  EXPECT_EQ(kernels, (std::vector<SearchKernel>{SearchKernel::kPortable, SearchKernel::kNeon}));
#else
  EXPECT_EQ(kernels, std::vector<SearchKernel>{SearchKernel::kPortable});
#endif
  RecordProperty("kernel", SearchKernelName(chosen));
}

#if KORVENAL_X86_SEARCH
// The program asks the processor itself; the compiler runtime's probe, which
// this test program may link, must agree with it on every wider kernel.
TEST(FindCounterMarks, TheProcessorIsAskedAsTheCompilerRuntimeAsksIt) {
  struct Row {
    SearchKernel kernel;
    bool runtime_says;
  };
  __builtin_cpu_init();
  const Row rows[] = {
      {SearchKernel::kAvx2, __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("popcnt")},
      {SearchKernel::kAvx512,
       __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MachineHasKernel(row.kernel), row.runtime_says) << SearchKernelName(row.kernel);
  }
}
#endif

// A test's choice lasts until the reset, which leaves the choice to the
// machine again.
TEST(FindCounterMarks, TheResetLeavesTheChoiceToTheMachine) {
  ResetProgramState();
  const SearchKernel fastest = ChosenSearchKernel();
  ASSERT_TRUE(UseSearchKernel(SearchKernel::kPortable));
  EXPECT_EQ(ChosenSearchKernel(), SearchKernel::kPortable);
  ResetProgramState();
  EXPECT_EQ(ChosenSearchKernel(), fastest);
}

}  // namespace
