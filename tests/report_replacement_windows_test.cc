// SPDX-License-Identifier: MIT
// Runs of korvenal.exe under Wine that replace a report while a display,
// a Windows program, reads it, or another run replaces it too; a reader that
// holds the report open; names with forward slashes; and what killed runs
// left. Each test is skipped for the other hosts.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The command that starts the Windows reader beside the program under test.
std::vector<std::string> ReaderCommand() {
  std::vector<std::string> command = KorvenalCommand();
  command.back() =
      fs::path(command.back()).parent_path().string() + "/tests/korvenal_report_reader.exe";
  return command;
}

// A Windows reader of `report` in its own thread: started, and ready once it
// has opened the report; its output when Stop has ended it.
class WindowsReader {
 public:
  WindowsReader(const TempDir& dir, std::vector<std::string> arguments) : stop_(dir.At("stop")) {
    std::vector<std::string> command = ReaderCommand();
    for (std::string& argument : arguments) command.push_back(std::move(argument));
    command.push_back(DosNameOf(stop_));
    std::vector<std::string> rest(command.begin() + 1, command.end());
    RunOptions options;
    options.timeout_seconds = 300;
    std::string directory = dir.path();
    thread_ = std::thread([this, command, rest, directory, options] {
      result_ = RunProgram(command.front(), rest, directory, options);
    });
  }
  ~WindowsReader() {
    if (thread_.joinable()) Stop();
  }

  bool WaitUntilReady() {
    for (int waited = 0; waited < 3000 && !FileExists(stop_ + ".ready"); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FileExists(stop_ + ".ready");
  }

  RunResult Stop() {
    std::ofstream(stop_).put('\n');
    thread_.join();
    return result_;
  }

 private:
  std::string stop_;
  std::thread thread_;
  RunResult result_;
};

// The entries of `directory` that a run may have left: every one but the
// report and the reader's own files.
std::vector<std::string> LeftBeside(const std::string& directory) {
  std::vector<std::string> left;
  for (const std::string& name : EntriesOf(directory)) {
    if (name != "TOP.ANS" && name.rfind("stop", 0) != 0 && name.rfind("expected", 0) != 0) {
      left.push_back(name);
    }
  }
  return left;
}

TEST(WindowsReplacement, ADisplayReadingInALoopBlocksNoRun) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  dir.Write("expected-a", ReportOfA());
  dir.Write("expected-b", ReportOfB());
  ASSERT_EQ(RunKorvenalIn(dir.At("a")).exit_status, 0);
  WindowsReader reader(dir, {"loop", DosNameOf(report), DosNameOf(dir.At("expected-a")),
                             DosNameOf(dir.At("expected-b"))});
  ASSERT_TRUE(reader.WaitUntilReady());
  constexpr int kRuns = 100;
  int failed_runs = 0;
  std::string first_failure;
  for (int i = 0; i < kRuns; ++i) {
    RunResult run = RunKorvenalIn(dir.At(i % 2 == 0 ? "b" : "a"));
    if (run.exit_status != 0 && failed_runs++ == 0) first_failure = run.standard_output;
  }
  RunResult read = reader.Stop();
  std::printf("  %d runs while a display reads: %d failed; the reader: %s", kRuns, failed_runs,
              read.standard_output.c_str());
  EXPECT_EQ(failed_runs, 0) << first_failure;
  EXPECT_NE(read.standard_output.find(" neither 0 "), std::string::npos) << read.standard_output;
  EXPECT_EQ(read.standard_output.find("reads 0 "), std::string::npos);
  EXPECT_EQ(ReadWholeFile(report), ReportOfA());
  EXPECT_EQ(LeftBeside(dir.At("shared")), std::vector<std::string>{});
}

TEST(WindowsReplacement, TwoRunsAtOnceBothSucceed) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  constexpr int kRounds = 100;
  int failed_runs = 0, whole = 0;
  std::string first_failure;
  for (int round = 0; round < kRounds; ++round) {
    RunResult b;
    std::thread second([&] { b = RunKorvenalIn(dir.At("b")); });
    RunResult a = RunKorvenalIn(dir.At("a"));
    second.join();
    for (const RunResult* run : {&a, &b}) {
      if (run->exit_status != 0 && failed_runs++ == 0) first_failure = run->standard_output;
    }
    std::string left = ReadWholeFile(report);
    if (left == ReportOfA() || left == ReportOfB()) ++whole;
  }
  std::printf("  %d rounds of two runs at once: %d failed runs, %d whole reports\n", kRounds,
              failed_runs, whole);
  EXPECT_EQ(failed_runs, 0) << first_failure;
  EXPECT_EQ(whole, kRounds);
  EXPECT_EQ(LeftBeside(dir.At("shared")), std::vector<std::string>{});
}

// A reader that keeps the report open, sharing everything: a system with
// POSIX renames replaces it under the reader; one without (Wine) gives up
// after its retries with the old report whole and nothing left.
TEST(WindowsReplacement, AReaderHoldingTheReportGetsItReplacedOrTheOldOneStaysWhole) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  ASSERT_EQ(RunKorvenalIn(dir.At("a")).exit_status, 0);
  WindowsReader reader(dir, {"hold", DosNameOf(report)});
  ASSERT_TRUE(reader.WaitUntilReady());
  auto begin = std::chrono::steady_clock::now();
  RunResult run = RunKorvenalIn(dir.At("b"));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  RunResult read = reader.Stop();
  bool replaced = run.exit_status == 0;
  std::printf("  a run while a reader holds the report: %s after %.2f s\n",
              replaced ? "replaced" : run.standard_output.c_str(), seconds);
  if (replaced) {
    EXPECT_EQ(ReadWholeFile(report), ReportOfB());
  } else {
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.standard_output, "Runtime error 005 at WriteAnsiReport/CloseFile.\r\n");
    EXPECT_EQ(ReadWholeFile(report), ReportOfA());
  }
  EXPECT_EQ(read.exit_status, 0) << read.console;
  EXPECT_EQ(LeftBeside(dir.At("shared")), std::vector<std::string>{});
}

// "/X/Y" is on the current drive, as on DOS and Windows, not a path of the
// host that runs Wine.
TEST(WindowsReplacement, ForwardSlashesNameTheCurrentDrive) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("areas.lst", "DOCS C:docs Manuals\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("out/TOP.ANS", "\x1b[2J the old report\r\n");
  std::string name = DosNameOf(dir.At("out/TOP.ANS")).substr(2);  // C: dropped
  std::replace(name.begin(), name.end(), '\\', '/');
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: " + name + "\r\n");
  RunResult run = RunKorvenalIn(dir.path());
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(run.console, kExpectedBanner + upper + " created.\n");
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")),
            ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}})));
  EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"});
}

// On Windows a new file that a killed run left under the report's fixed
// new-file name goes once it is a minute old; a younger one may still be a
// live run's, and the run names its own new file otherwise. Nothing under
// another name is looked at: a sysop's file without the program's mark
// stays however old it is, and so does what older versions left under the
// names they drew.
TEST(WindowsReplacement, ARunRemovesNewFilesLeftAMinuteAgoOrMore) {
  KORVENAL_WINDOWS_ONLY();
  auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (bool old_enough : {true, false}) {
    TempDir dir;
    WriteReportTree(dir);
    std::string fixed = dir.Write("out/.TOP.ANS.korvenal-new", "left\n");
    std::string drawn = dir.Write("out/.TOP.ANS.korvenal-new-0123abcv", "left\n");
    std::string other = dir.Write("out/.TOPDL.ANS.korvenal-new", "left\n");
    std::string backup = dir.Write("out/.TOP.ANS.20240101", "a sysop's\n");
    std::string unmarked = dir.Write("out/.TOP.ANS.0123abcv", "a sysop's\n");
    for (const std::string& path : {drawn, other, backup, unmarked}) {
      fs::last_write_time(path, two_minutes_ago);
    }
    if (old_enough) fs::last_write_time(fixed, two_minutes_ago);
    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.console;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs());
    EXPECT_EQ(FileExists(fixed), !old_enough);
    EXPECT_EQ(ReadWholeFile(drawn), "left\n");
    EXPECT_EQ(ReadWholeFile(other), "left\n");
    EXPECT_EQ(ReadWholeFile(backup), "a sysop's\n");
    EXPECT_EQ(ReadWholeFile(unmarked), "a sysop's\n");
    // The run's own new file became the report.
    EXPECT_EQ(EntriesOf(dir.At("out")).size(), old_enough ? 5u : 6u);
  }
}

}  // namespace
