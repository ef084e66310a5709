// SPDX-License-Identifier: MIT
#include "console/console.h"

#include "console/fail_with.h"
#include "gtest/gtest.h"
#include "support/program_state.h"

namespace {

TEST(FailWith, WritesOneErrorLineAndEndsWithStatusOne) {
  // The block runs in a child process, and the anchored pattern admits nothing on standard error
  // besides this one line.
  EXPECT_EXIT(
      {
        ResetProgramState();
        PrepareConsole();
        FailWith("Bad filename: C:\\NOWHERE\\TOP.ANS");
      },
      testing::ExitedWithCode(1),
      "^Error: Bad filename: C:\\\\NOWHERE\\\\TOP.ANS\n$");
}

}  // namespace
