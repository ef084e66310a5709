#include "console/console.h"

#include <csignal>

#include "console/fail_with.h"
#include "support/program_state.h"
#include "gtest/gtest.h"

namespace {

TEST(FailWith, WritesOneErrorLineAndEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        ResetProgramState();
        PrepareConsole();
        FailWith("Bad filename: C:\\NOWHERE\\TOP.ANS");
      },
      testing::ExitedWithCode(kFailWithExitStatus),
      "^Error: Bad filename: C:\\\\NOWHERE\\\\TOP.ANS\n$");
}

TEST(Console, BreakTakesEffectAfterTheNextStatementWithCaretC) {
  EXPECT_EXIT(
      {
        ResetProgramState();
        PrepareConsole();
        std::raise(SIGINT);  // only raises the flag
        WriteConsoleStatement(LineEnd::kYes, "TOP.ANS", " created.");
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "^TOP.ANS created.\n\\^C\n$");
}

}  // namespace
