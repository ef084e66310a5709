// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "check/check_duplicates_testing.h"
#include "driver/driver.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

class RunCheck : public testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }
};

// A whole check over a list longer than the table may grow: its last lines
// say from which line on a directory named twice was not looked for.
TEST_F(RunCheck, SaysInItsLastLinesWhereItStoppedLookingForDuplicates) {
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\n");
  std::string list;
  for (uint32_t line = 1; line <= 7000; ++line) {
    list += "L" + std::to_string(line) + " C:missing\\d" + std::to_string(line) + " x\r\n";
  }
  // Spelled as the configuration's name is stored, so that every host
  // names it alike in the warnings.
  dir.Write("AREAS.LST", list);
  LimitDuplicateSlotsForTesting(8192);

  int file = open(dir.At("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  ExitStatus status;
  {
    ScopedWorkingDirectory in_tree(dir.path());
    const char* const arguments[] = {"korvenal", "--check"};
    status = RunKorvenal(2, arguments);
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);

  EXPECT_EQ(status, ExitStatus::kCompleted);
  std::string output = ReadWholeFile(dir.At("out"));
  const std::string last_lines =
      "\nWarnings:\n"
      "  AREAS.LST, lines 1, 2, 3, 4, 5, 6, 7, 8 and 6992 more: no such directory on\n"
      "    this host, so the line counts 0; the list above shows how far its path was\n"
      "    found.\n"
      "\nNot looked for: lines naming again a directory first named on line 6145 or\n"
      "  later, as the memory for the list's directories ran out.\n";
  ASSERT_GE(output.size(), last_lines.size());
  EXPECT_EQ(output.substr(output.size() - last_lines.size()), last_lines);
}

}  // namespace
