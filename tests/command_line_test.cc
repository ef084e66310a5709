// SPDX-License-Identifier: MIT
// Runs of the built program with options: help and version, usage errors,
// and drive letters mapped to host directories.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "scan/counter_search.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A tree that any file access would change or hang on: the configuration is
// a FIFO without a writer, so opening it would wait.
void WriteTreeThatMustStayUntouched(const TempDir& dir) {
  ASSERT_EQ(mkfifo(dir.At("KORVENAL.CFG").c_str(), 0644), 0);
  dir.Write("AREAS.LST", "DOCS C:docs x\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d1");
  dir.Write("TOP.ANS", "old report");
}

std::string ShownArguments(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += " " + argument;
  return shown;
}

int Columns(const std::string& utf8) {
  int columns = 0;
  for (char c : utf8) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

// The counter search the program under test runs here: NEON on aarch64;
// the portable one on armhf, whose build may not assume NEON; on x86-64 the
// one this machine's own choice gives, as the Windows program asks the same
// processor.
std::string ExpectedSearchKernel() {
  if (HostUnderTest() == ProgramHost::kLinuxAarch64) return "neon";
  if (HostUnderTest() == ProgramHost::kLinuxArmhf) return "portable";
  return SearchKernelName(ChosenSearchKernel());
}

std::string SourceFile(const std::string& relative) {
  return ReadWholeFile(std::string(KORVENAL_SOURCE_DIR) + "/" + relative);
}

TEST(CommandLine, HelpAndVersionPrintOnTheStandardOutputAndTouchNothing) {
  TempDir dir;
  WriteTreeThatMustStayUntouched(dir);
  const std::string before = TreeListing(dir.path());
  RunOptions options;
  options.timeout_seconds = 5;

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"-V"}}) {
    RunResult run = RunKorvenalWith(arguments, dir.path(), options);
    EXPECT_EQ(run.exit_status, 0) << ShownArguments(arguments);
    EXPECT_EQ(run.standard_output,
              "korvenal 1.0\ncounter search: " + ExpectedSearchKernel() + "\n")
        << ShownArguments(arguments);
    EXPECT_EQ(run.console, "") << ShownArguments(arguments);
  }
  RunResult help = RunKorvenalWith({"--help"}, dir.path(), options);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.console, "");
  EXPECT_EQ(help.standard_output.rfind("Usage: korvenal", 0), 0u) << help.standard_output;
  std::istringstream lines(help.standard_output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(Columns(line), 80) << line;
  }
  EXPECT_EQ(RunKorvenalWith({"-h"}, dir.path(), options).standard_output, help.standard_output);
  EXPECT_EQ(TreeListing(dir.path()), before);
}

// Every option the help lists is described in the README and the manual page.
TEST(CommandLine, HelpReadmeAndManualPageNameTheSameOptions) {
  TempDir dir;
  std::string help = RunKorvenalWith({"--help"}, dir.path()).standard_output;
  std::string readme = SourceFile("README.md");
  std::string manual = SourceFile("korvenal.1");
  std::string manual_plain;
  for (char c : manual) {
    if (c != '\\') manual_plain += c;  // "\-" is the manual page's hyphen
  }
  std::istringstream lines(help);
  std::vector<std::string> options;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word && word[0] == '-';) {
      if (word.back() == ',') word.pop_back();
      options.push_back(word);
    }
  }
  EXPECT_GE(options.size(), 5u) << help;
  for (const std::string& option : options) {
    EXPECT_NE(readme.find(option), std::string::npos) << option << " in README.md";
    EXPECT_NE(manual_plain.find(option), std::string::npos) << option << " in korvenal.1";
  }
}

TEST(CommandLine, UsageErrorsEndWithStatus64AndTouchNothing) {
  TempDir dir;
  WriteTreeThatMustStayUntouched(dir);
  const std::string before = TreeListing(dir.path());
  struct Row {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Row rows[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-c"}, "unknown option -c"},
      {{"TOP.ANS"}, "unexpected argument TOP.ANS"},
      {{"--check", "x"}, "unexpected argument x"},
      {{"--help", "x"}, "unexpected argument x"},
      {{"--drive"}, "--drive needs a drive letter and a directory, C=DIR"},
      {{"--drive", "docs"}, "--drive docs: give a drive letter and a directory, C=DIR"},
      {{"--drive", "C=missing"}, "--drive C=missing: missing is not a directory"},
      {{"--drive=C=AREAS.LST"}, "--drive C=AREAS.LST: AREAS.LST is not a directory"},
      {{"--drive", "C=docs", "--drive", "c=."}, "--drive c=.: drive C: is mapped already"},
      {{"--drive", "C=docs", "--bogus", "--check"}, "unknown option --bogus"},
      {{"--drive", "C=missing", "--bogus"}, "--drive C=missing: missing is not a directory"},
      // A long directory: its start and the reason, which a whole one would
      // push off the line.
      {{"--drive", "C=" + std::string(5000, 'd')},
       "--drive C=" + std::string(55, 'd') +
           "...: the directory's name is too long (5000 bytes, at most 1023)"},
      {{"--drive", "C=" + std::string(500, 'd')},
       "--drive C=" + std::string(55, 'd') + "...: not a directory"},
      {{std::string(300, 'x')}, "unexpected argument " + std::string(57, 'x') + "..."},
  };
  RunOptions options;
  options.timeout_seconds = 5;
  for (const Row& row : rows) {
    RunResult run = RunKorvenalWith(row.arguments, dir.path(), options);
    EXPECT_EQ(run.exit_status, 64) << ShownArguments(row.arguments);
    EXPECT_EQ(run.console, "Error: " + row.problem + "\nTry \"korvenal --help\" for the options.\n")
        << ShownArguments(row.arguments);
    EXPECT_EQ(run.standard_output, "") << ShownArguments(row.arguments);
  }
  EXPECT_EQ(TreeListing(dir.path()), before);
}

TEST(CommandLine, ThreadsThatNoRunCanTakeAreAUsageErrorOfARunAndACheck) {
  TempDir dir;
  WriteTreeThatMustStayUntouched(dir);
  const std::string before = TreeListing(dir.path());
  struct Row {
    std::vector<std::string> arguments;
    std::string threads;
    int status;  // 64: refused; 0: the variable plays no part
  };
  const Row rows[] = {
      {{}, "0", 64},          {{}, "9", 64},          {{}, "", 64},
      {{}, "four", 64},       {{}, "-2", 64},         {{"--strict"}, "2x", 64},
      {{"--check"}, "0", 64}, {{"--help"}, "0", 0},   {{"--version"}, "many", 0},
  };
  for (const Row& row : rows) {
    RunOptions options;
    options.timeout_seconds = 5;
    options.environment = {{"KORVENAL_THREADS", row.threads}};
    RunResult run = RunKorvenalWith(row.arguments, dir.path(), options);
    const std::string label = ShownArguments(row.arguments) + " KORVENAL_THREADS=" + row.threads;
    EXPECT_EQ(run.exit_status, row.status) << label;
    if (row.status == 64) {
      EXPECT_EQ(run.console,
                "Error: KORVENAL_THREADS: give a number of threads from 1 to 8\n"
                "Try \"korvenal --help\" for the options.\n")
          << label;
      EXPECT_EQ(run.standard_output, "") << label;
    } else {
      EXPECT_NE(run.standard_output, "") << label;
    }
  }
  EXPECT_EQ(TreeListing(dir.path()), before);
}

// A tree moved from a DOS machine: its configuration and list name drives C
// and D, which now live in srv/ and other/. Korvenal runs in work/.
// A DOS name for `path` on a drive that no test maps: any letter on Linux,
// which drops it; under Wine Z:, the root of this machine.
std::string UnmappedName(const std::string& path) {
  return (HostUnderTest() == ProgramHost::kWindows ? "Z:" : "E:") + path;
}

class DriveRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("work/KORVENAL.CFG", "DIRFILE: C:\\BBS\\AREAS.LST\r\nANSIFILE: c:bbs/top.ans\r\n");
    dir_.Write("srv/bbs/areas.lst",
               "DOCS C:\\FILES\\DOCS Manuals\r\n"
               "GAMES c:files/games x\r\n"
               "UTILS d:\\UTILS x\r\n"
               "HOST " +
                   UnmappedName(dir_.At("abs")) +
                   " not mapped\r\n"
                   "LOST C:\\WORK x\r\n");
    dir_.Write("srv/files/docs/descript.ion", "@d12");
    dir_.Write("srv/files/games/DESCRIPT.ION", "@d30");
    dir_.Write("other/Utils/DESCRIPT.ION", "@d7");
    dir_.Write("abs/DESCRIPT.ION", "@d5");
    dir_.Write("work/DESCRIPT.ION", "@d100");  // C:\WORK is not the current directory
  }

  TempDir dir_;
};

TEST_F(DriveRun, ListCounterFilesAndReportResolveBelowTheMappedDirectories) {
  const std::vector<std::vector<std::string>> mappings = {
      {"--drive", "C=" + HostPathOf(dir_.At("srv")), "--drive", "D=../other"},
      {"--drive=c=" + HostPathOf(dir_.At("srv")) + "/",
       "--drive=d=" + HostPathOf(dir_.At("other"))},
  };
  const std::string expected = ExpectedReport(
      RowsScaledToTheirTotal({{"GAMES", 30}, {"DOCS", 12}, {"UTILS", 7}, {"HOST", 5}}));
  for (const std::vector<std::string>& arguments : mappings) {
    std::remove(dir_.At("srv/bbs/TOP.ANS").c_str());
    RunResult run = RunKorvenalWith(arguments, dir_.At("work"));
    EXPECT_EQ(run.exit_status, 0) << ShownArguments(arguments);
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "C:BBS/TOP.ANS created.\n")
        << ShownArguments(arguments);
    EXPECT_EQ(ReadWholeFile(dir_.At("srv/bbs/TOP.ANS")), expected) << ShownArguments(arguments);
  }
  EXPECT_FALSE(FileExists(dir_.At("work/TOP.ANS")));
}

TEST_F(DriveRun, WithoutTheMappingTheSameTreeIsNotFound) {
  RunResult run = RunKorvenalIn(dir_.At("work"));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: C:\\BBS\\AREAS.LST not found!\n");
}

}  // namespace
