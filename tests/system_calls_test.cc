// SPDX-License-Identifier: MIT
// The system calls a run makes for each list line, counted under strace:
// what each area costs beyond the job's own reading of its description file
// is what the program's rules ask for and nothing more. The count for one
// area is the difference between runs over 40 and over 20 areas, so the
// calls of the start, the configuration and the report fall out.
//
// They run the program of this machine's own build: behind an emulator the
// emulator's own calls would be counted.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr char kStrace[] = "/usr/bin/strace";

struct CallCount {
  int calls = 0;
  int failed_looks = 0;  // stats, and opens that only look (O_PATH), that found nothing
};

// How the list spells the areas, and how the tree does: as listed, or in
// lower case throughout; lower case with the areas in two parents, listed
// one of each parent in turn; lower case with no description file in any
// area but the first.
enum class Spelling { kAsListed, kLowerCase, kLowerCaseParentsInTurn, kLowerCaseUndescribed };

// `areas` areas AREA00.. under FILES (or FILES\P0 and FILES\P1 in turn),
// listed in capitals.
void WriteAreas(const TempDir& dir, int areas, Spelling spelling) {
  dir.Write("KORVENAL.CFG", "DIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\n");
  std::string list;
  for (int a = 0; a < areas; ++a) {
    bool in_turn = spelling == Spelling::kLowerCaseParentsInTurn;
    std::string parent = in_turn ? "P" + std::to_string(a % 2) : "";
    char line[64];
    std::snprintf(line, sizeof line, "AREA%02d C:FILES\\%s%sAREA%02d Area %d\r\n", a,
                  parent.c_str(), in_turn ? "\\" : "", a, a);
    list += line;
    for (char& c : parent) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char file[64];
    std::snprintf(file, sizeof file,
                  spelling == Spelling::kAsListed ? "FILES/%s%sAREA%02d/DESCRIPT.ION"
                                                  : "files/%s%sarea%02d/descript.ion",
                  parent.c_str(), in_turn ? "/" : "", a);
    if (spelling == Spelling::kLowerCaseUndescribed && a > 0) {
      *std::strrchr(file, '/') = '\0';
      ASSERT_EQ(mkdir(dir.At(file).c_str(), 0755), 0);
      continue;
    }
    dir.Write(file, "FILE.ZIP A file @d" + std::to_string(a + 1) + "\r\n");
  }
  dir.Write("AREAS.LST", list);
}

// Every call of one run over `areas` areas, after a first run that leaves
// the report in place as a service's runs find it.
CallCount CountCalls(int areas, Spelling spelling) {
  TempDir dir;
  WriteAreas(dir, areas, spelling);
  std::vector<std::string> arguments =
      KorvenalCommandAfter({"-f", "-qq", "-o", dir.At("calls.log")});
  RunOptions options;
  options.timeout_seconds = 30;
  EXPECT_EQ(RunKorvenalIn(dir.path(), options).exit_status, 0);
  LeaveOutTheLeakCheck(options);
  RunResult run = RunProgram(kStrace, arguments, dir.path(), options);
  EXPECT_EQ(run.exit_status, 0) << run.console;
  std::istringstream log(ReadWholeFile(dir.At("calls.log")));
  CallCount count;
  for (std::string line; std::getline(log, line);) {
    ++count.calls;
    // Under -f each line starts with the process's number.
    line.erase(0, line.find_first_not_of("0123456789 "));
    bool held_look = line.rfind("openat(", 0) == 0 && line.find("O_PATH") != std::string::npos;
    bool look = line.rfind("newfstatat(", 0) == 0 || line.rfind("statx(", 0) == 0 ||
                line.rfind("lstat(", 0) == 0 || line.rfind("stat(", 0) == 0 || held_look;
    if (look && line.find("= -1 ENOENT") != std::string::npos) ++count.failed_looks;
  }
  return count;
}

CallCount PerArea(Spelling spelling) {
  CallCount twenty = CountCalls(20, spelling);
  CallCount forty = CountCalls(40, spelling);
  return {(forty.calls - twenty.calls) / 20, (forty.failed_looks - twenty.failed_looks) / 20};
}

class SystemCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVENAL_THIS_MACHINE_ONLY();
    if (!FileExists(kStrace)) GTEST_SKIP() << "no strace (Debian package strace)";
  }
};

// The look before the open takes two: the name held by a descriptor that
// opens nothing, and a look at what it holds (only a regular file is
// opened). Then the open of that very file through its entry in /proc, which
// walks no name again, the holding descriptor let go, one read of the size
// found, the close. A look by name, an open by name and a look at what was
// opened would be one call fewer, but that open walks the name again and
// can reach a FIFO or a device swapped in after the look.
TEST_F(SystemCalls, AreaSpelledAsListedCostsSixCalls) {
  CallCount area = PerArea(Spelling::kAsListed);
  EXPECT_EQ(area.calls, 6);
  EXPECT_EQ(area.failed_looks, 0);
}

// Beyond those six: the area's own directory read once (open, look, two
// reads, close). The kept listings on the way (the top directory's and
// FILES') are looked at when the names come to them, not again while the
// names that follow go through them: the open along the path found still
// catches an entry gone since, and such a name is looked up again with
// every listing looked at. Each line once cost two looks more, one at each
// of those listings. No look for a spelling the tree has shown it does not
// use.
TEST_F(SystemCalls, AreaSpelledOtherwiseCostsItsDirectoryReadAndNoFailedLook) {
  CallCount area = PerArea(Spelling::kLowerCase);
  EXPECT_EQ(area.calls, 11);
  EXPECT_EQ(area.failed_looks, 0);
}

// An area without a description file: its directory read, and one look
// for the file that is not there (FILES' listing, taken as the line before
// found it, is not looked at again for that: the area's directory, read by
// this line, says what it lacks).
TEST_F(SystemCalls, AreaWithoutADescriptionFileCostsItsDirectoryReadAndOneLook) {
  CallCount area = PerArea(Spelling::kLowerCaseUndescribed);
  EXPECT_EQ(area.calls, 6);
  EXPECT_EQ(area.failed_looks, 1);
}

// Areas of two parents listed in turn: each line comes to a parent that the
// line before did not go through, so its kept listing is looked at once
// (the top directory's and FILES' are not); one call more than grouped.
TEST_F(SystemCalls, AreaOfAnotherParentThanTheLineBeforeCostsOneLookMore) {
  CallCount area = PerArea(Spelling::kLowerCaseParentsInTurn);
  EXPECT_EQ(area.calls, 12);
  EXPECT_EQ(area.failed_looks, 0);
}

// A report on a disk goes out in one write of all its bytes, whatever the
// number of its rows, and the console's line in one more.
TEST_F(SystemCalls, TheReportGoesToItsFileInOneWrite) {
  for (int areas : {0, 3, 20}) {
    TempDir dir;
    WriteAreas(dir, areas, Spelling::kAsListed);
    RunOptions options;
    options.timeout_seconds = 30;
    LeaveOutTheLeakCheck(options);
    RunResult run = RunProgram(
        kStrace, KorvenalCommandAfter({"-f", "-qq", "-e", "trace=write", "-o", dir.At("calls.log")}),
        dir.path(), options);
    ASSERT_EQ(run.exit_status, 0) << run.console;
    const size_t report_size = ReadWholeFile(dir.At("TOP.ANS")).size();
    ASSERT_GT(report_size, 4 * 128u) << areas << " areas: several blocks";
    std::istringstream log(ReadWholeFile(dir.At("calls.log")));
    std::vector<std::string> report_writes;
    for (std::string line; std::getline(log, line);) {
      line.erase(0, line.find_first_not_of("0123456789 "));
      if (line.rfind("write(", 0) != 0 || line.rfind("write(2,", 0) == 0) continue;
      report_writes.push_back(line);
    }
    ASSERT_EQ(report_writes.size(), 1u) << areas << " areas";
    EXPECT_NE(report_writes[0].find(", " + std::to_string(report_size) + ") = " +
                                    std::to_string(report_size)),
              std::string::npos)
        << report_writes[0];
  }
}

}  // namespace
