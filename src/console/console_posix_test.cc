// The break key as POSIX hosts deliver it: SIGINT.
#include <csignal>

#include "console/console.h"
#include "gtest/gtest.h"
#include "support/program_state.h"

namespace {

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
