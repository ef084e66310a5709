// SPDX-License-Identifier: MIT
// Runs under a system-call filter that does not know the newer calls the
// program makes, as systemd's filter of a systemd older than those calls
// answers them: with the error that the service unit's
// SystemCallErrorNumber= gives (ENOSYS, after which the C library takes the
// older call), or with EPERM, as a unit that kept the default answer would.
// strace stands in for the filter: it makes each such call fail with that
// error. Either way the run writes its report whole and the check passes.
//
// They run the program of this machine's own build: behind an emulator the
// emulator's calls would be filtered.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/two_areas.h"

namespace {

constexpr char kStrace[] = "/usr/bin/strace";

// The answer the service unit has a call outside its filter's set get.
std::string UnitsAnswerToUnknownCalls() {
  std::ifstream unit(std::string(KORVENAL_SOURCE_DIR) + "/examples/schedules/korvenal@.service");
  std::string answer;
  for (std::string line; std::getline(unit, line);) {
    if (line.rfind("SystemCallErrorNumber=", 0) == 0) answer = line.substr(line.find('=') + 1);
  }
  return answer;
}

// strace's own word that it can make a call fail here: it may lack the
// injection, or ptrace may be refused in a container.
bool StraceInjects() {
  TempDir dir;
  RunResult run = RunProgram(kStrace, {"-qq", "-o", "/dev/null", "-e", "inject=faccessat2:error=EPERM",
                                       "/bin/true"},
                             dir.path());
  return run.exit_status == 0;
}

class SystemCallFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVENAL_THIS_MACHINE_ONLY();
    if (!FileExists(kStrace)) GTEST_SKIP() << "no strace (Debian package strace)";
    if (!StraceInjects()) GTEST_SKIP() << "strace cannot inject errors here (no ptrace?)";
  }
};

TEST_F(SystemCallFilter, TheUnitLetsTheCLibraryFallBack) {
  EXPECT_EQ(UnitsAnswerToUnknownCalls(), "ENOSYS");
}

// faccessat2 asks whether the report (or, for a new one, its directory) may
// be written; statx whether an existing report takes only appended bytes.
TEST_F(SystemCallFilter, CallsTheFilterDoesNotKnowLeaveTheRunWhole) {
  struct Row {
    const char* call;
    const char* error;
    bool report_in_place;  // the previous report is there to be replaced
    bool check;            // --check instead of a run
  };
  std::vector<Row> rows;
  for (const char* call : {"faccessat2", "statx"}) {
    for (const char* error : {"ENOSYS", "EPERM"}) {
      rows.push_back({call, error, true, false});
      rows.push_back({call, error, false, false});
      rows.push_back({call, error, true, true});
    }
  }
  for (const Row& row : rows) {
    std::string label = std::string(row.call) + ":" + row.error +
                        (row.report_in_place ? ", report in place" : ", new report") +
                        (row.check ? ", --check" : "");
    TempDir dir, logs;
    WriteTwoAreas(dir);
    if (!row.report_in_place) std::remove(dir.At("top.ans").c_str());
    std::string before = TreeListing(dir.path());
    std::vector<std::string> arguments = KorvenalCommandAfter(
        {"-f", "-qq", "-o", logs.At("calls.log"), "-e", "trace=" + std::string(row.call), "-e",
         "inject=" + std::string(row.call) + ":error=" + row.error});
    if (row.check) arguments.push_back("--check");
    RunOptions options;
    LeaveOutTheLeakCheck(options);
    RunResult run = RunProgram(kStrace, arguments, dir.path(), options);
    std::string calls = ReadWholeFile(logs.At("calls.log"));
    EXPECT_EQ(run.exit_status, 0) << label << "\n" << run.console;
    // Each row meets the filter: faccessat2 at every report, statx only at
    // an existing one.
    if (std::string(row.call) == "faccessat2" || row.report_in_place) {
      EXPECT_NE(calls.find("(INJECTED)"), std::string::npos) << label << ": no call was filtered";
    }
    if (row.check) {
      EXPECT_NE(run.console.find("Checked 2 list lines, 0 warnings; no report written.\n"),
                std::string::npos)
          << label << "\n" << run.console;
      EXPECT_EQ(TreeListing(dir.path()), before) << label;
    } else {
      EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n") << label;
      // A new report takes the name as the configuration spells it.
      std::string report = dir.At(row.report_in_place ? "top.ans" : "TOP.ANS");
      EXPECT_EQ(ReadWholeFile(report), BothCounted()) << label;
      EXPECT_EQ(TreeListing(dir.path()).find(".TOP.ANS."), std::string::npos)
          << label << ": a new file was left";
    }
  }
}

}  // namespace
