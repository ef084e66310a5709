// SPDX-License-Identifier: MIT
#include "check/check_duplicates.h"

#include <string>

#include "check/check_duplicates_testing.h"
#include "gtest/gtest.h"
#include "support/program_state.h"

namespace {

// Drives the table of seen directories with generated names that differ only in their number, so
// the line each call should return is known beforehand. One test lets the table grow again and
// again, the other caps it. The table outlives a test, so the fixture resets the program's state
// on both sides of each.
class CheckDuplicates : public testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }
};

std::string Directory(uint32_t number) { return "files/d" + std::to_string(number); }

TEST_F(CheckDuplicates, TellsTheFirstLineOfADirectoryNamedAgainAnywhereInALongList) {
  constexpr uint32_t kLines = 100000;
  for (uint32_t line = 1; line <= kLines; ++line) {
    ASSERT_EQ(EarlierLineNaming(Directory(line), line), 0u) << line;
  }
  // 12289 is the first line kept after a growth: 16384 slots take 12288 directories, three
  // quarters.
  for (uint32_t line : {1u, 12289u, 54321u, kLines}) {
    EXPECT_EQ(EarlierLineNaming(Directory(line), kLines + line), line) << line;
  }
  EXPECT_EQ(FirstLineNotKept(), 0u);
}

TEST_F(CheckDuplicates, SaysFromWhichLineOnNothingWasKeptWhenItCannotGrow) {
  LimitDuplicateSlotsForTesting(8192);  // room for 6144 directories
  for (uint32_t line = 1; line <= 7000; ++line) EarlierLineNaming(Directory(line), line);
  EXPECT_EQ(FirstLineNotKept(), 6145u);
  // Lines before it are still found; the directories from it on are not.
  EXPECT_EQ(EarlierLineNaming(Directory(6144), 7001), 6144u);
  // This lookup tries to keep the directory again and is refused.
  EXPECT_EQ(EarlierLineNaming(Directory(6145), 7002), 0u);
  EXPECT_EQ(FirstLineNotKept(), 6145u);

  ResetCheckDuplicates();
  EXPECT_EQ(FirstLineNotKept(), 0u);
  EXPECT_EQ(EarlierLineNaming(Directory(1), 1), 0u);
  EXPECT_EQ(EarlierLineNaming(Directory(1), 2), 1u);
}

}  // namespace
