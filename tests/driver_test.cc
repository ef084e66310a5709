// SPDX-License-Identifier: MIT
// Runs of the built program that concern the run as a whole: the console
// lines, the exit statuses and the break key.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A tree with one directory of 12 downloads, its report named TOP.ANS.
void WriteSmallSetup(const TempDir& dir, std::string_view config) {
  dir.Write("KORVENAL.CFG", config);
  dir.Write("AREAS.LST", "DOCS C:files\\docs Manuals\r\n");
  dir.Write("files/docs/DESCRIPT.ION", "MANUAL.ZIP The manual @d12\r\n");
}

TEST(Driver, MissingConfigurationEndsWithErrorLineAndStatusOne) {
  TempDir dir;
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: KORVENAL.CFG not found!\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(Driver, CompletedRunShowsBannerAndCompletionLineOnly) {
  TempDir dir;
  WriteSmallSetup(dir, "DIRFILE: areas.lst\r\nANSIFILE: top.ans  \r\n");
  RunResult run = RunKorvenalIn(dir.path());
  // The name as stored: upper case, leading blanks gone, trailing blanks kept.
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS   created.\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_status, 0);
  // Windows drops trailing blanks from a file name.
  bool windows = HostUnderTest() == ProgramHost::kWindows;
  EXPECT_TRUE(FileExists(dir.At(windows ? "TOP.ANS" : "TOP.ANS  ")));
}

TEST(Driver, ReportWithoutNameGoesToStandardOutput) {
  TempDir dir;
  WriteSmallSetup(dir, "DIRFILE: areas.lst\r\n");
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + " created.\n");
  EXPECT_EQ(run.standard_output.substr(0, 5), "\x1b[?7h");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(Driver, ConsoleShowsCodePage437NamesInUtf8) {
  TempDir dir;
  // 0x8E is the capital A-umlaut of code page 437.
  WriteSmallSetup(dir, "DIRFILE: areas.lst\r\nANSIFILE: T\x8E.ANS\r\n");
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "T\xC3\x84.ANS created.\n");
  EXPECT_TRUE(FileExists(dir.At("T\xC3\x84.ANS")));
}

TEST(Driver, ClosedStandardOutputIsAWriteFailureNotASilentDeath) {
  TempDir dir;
  WriteSmallSetup(dir, "DIRFILE: areas.lst\r\n");
  RunOptions options;
  options.close_output_early = true;
  RunResult run = RunKorvenalIn(dir.path(), options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 160);
  EXPECT_EQ(run.console, kExpectedBanner);
}

TEST(Driver, FileSizeLimitIsADiskFullFailureStopThatLeavesTheOldReport) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteSmallSetup(dir, "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write("TOP.ANS", "the previous report");
  // 128 bytes fit, the second block does not: the host refuses it outright.
  RunResult run = RunProgram("/usr/bin/prlimit", KorvenalCommandAfter({"--fsize=128"}), dir.path());
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.standard_output, "Runtime error 101 at WriteAnsiReport/write.\r\n");
  EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")), "the previous report");
  // Nothing but the tree and the old report: the unfinished one is gone.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 4);
}

TEST(Driver, BreakWhileWaitingForTheListEndsWithCaretCAndStatus255) {
  TempDir dir;
  dir.Write("KORVENAL.CFG", "ANSIFILE: top.ans\r\n");  // the list comes from standard input
  RunOptions options;
  options.keep_input_open = true;
  options.interrupt_after_ms = 300;
  RunResult run = RunKorvenalIn(dir.path(), options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_EQ(run.console, kExpectedBanner + std::string("^C\n"));
  EXPECT_FALSE(FileExists(dir.At("TOP.ANS")));
}

TEST(Driver, ColoursTheBannerOnlyOnATerminal) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteSmallSetup(dir, "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  // White, then light grey; each line leaves the terminal's own attributes
  // behind. The terminal turns LF into CR LF.
  EXPECT_EQ(ConsoleOnTerminal(dir.path()),
            "\x1b[97mKORVENAL V1.0\x1b[0m"
            "\x1b[37m - the busiest download directories\x1b[0m\r\n"
            "\x1b[37mTOP.ANS created.\x1b[0m\r\n");
  // Anywhere else not a single escape byte reaches the console.
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console.find('\x1b'), std::string::npos) << run.console;
}

}  // namespace
