// SPDX-License-Identifier: MIT
// The break key as POSIX hosts deliver it: SIGINT.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/console.h"
#include "files/failure.h"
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

// Where the break is noticed: right after a console statement, or by the
// file layer between the phases.
enum class Noticed { kAfterStatement, kBetweenPhases };

// What a terminal shows of a run that shows the banner's first half in
// white and is then broken, with the status it ends with.
std::string BrokenOnTerminal(Noticed noticed, int& status) {
  int terminal, device;
  if (openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) return "<no pty>";
  pid_t child = fork();
  if (child == 0) {
    dup2(device, STDERR_FILENO);
    close(terminal);
    ResetProgramState();
    PrepareConsole();
    SetConsoleColour(ConsoleColour::kWhite);
    if (noticed == Noticed::kAfterStatement) std::raise(SIGINT);
    WriteConsoleStatement(LineEnd::kNo, "KORVENAL");
    std::raise(SIGINT);
    StopIfBreakRequested();
    std::_Exit(0);
  }
  close(device);
  std::string seen;
  char chunk[256];
  ssize_t got;
  while ((got = read(terminal, chunk, sizeof chunk)) > 0) seen.append(chunk, static_cast<size_t>(got));
  close(terminal);
  waitpid(child, &status, 0);
  return seen;
}

// Both ends of a break are one: "^C" in the colour the console was using,
// then status 255.
TEST(Console, BreakShowsCaretCInTheConsolesColourWhereverItIsNoticed) {
  for (Noticed noticed : {Noticed::kAfterStatement, Noticed::kBetweenPhases}) {
    int status = 0;
    std::string seen = BrokenOnTerminal(noticed, status);
    int row = static_cast<int>(noticed);
    EXPECT_EQ(seen, "\x1b[97mKORVENAL\x1b[0m\x1b[97m^C\x1b[0m\r\n") << row;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << row << ": " << status;
  }
}

}  // namespace
