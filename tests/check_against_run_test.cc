// SPDX-License-Identifier: MIT
// --check and a run side by side on trees a sysop meets now and then: a
// standard output that takes nothing, a long list, names that lead nowhere
// for a reason of the host's, a report among names others planted, a drive
// directory whose name ends in a backslash. Where the two must agree, the
// check's ranking is the run's report and its ending is the run's ending.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/check_output.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const std::string kCheckedOneLine =
    std::string(kExpectedBanner) + "Checked 1 list line, 0 warnings; no report written.\n";

// Runs korvenal with `arguments` in `dir` as the unprivileged user nobody
// when the tests run as root, as they are otherwise.
RunResult RunUnprivileged(const std::vector<std::string>& arguments, const TempDir& dir) {
  return RunAs(geteuid() == 0 ? kNobody : 0, dir, arguments);
}

// The report goes to the standard output: where that takes nothing, the run
// ends with the failure stop, and so does the check, never with "Checked".
TEST(CheckAgainstRun, AStandardOutputThatTakesNothingEndsBothAlike) {
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\n");
  dir.Write("areas.lst", "DOCS C:docs x\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d3");
  struct Row {
    const char* label;
    RunOptions options;
    int linux_status;  // the failure code on Linux: disk full, write fault
  };
  RunOptions full;
  full.standard_output_path = "/dev/full";
  RunOptions unread;
  unread.close_output_early = true;
  const Row rows[] = {{"full", full, 101}, {"nobody reads it", unread, 160}};
  for (const Row& row : rows) {
    RunResult check = RunKorvenalWith({"--check"}, dir.path(), row.options);
    RunResult run = RunKorvenalIn(dir.path(), row.options);
    EXPECT_EQ(check.exit_status, run.exit_status) << row.label;
    EXPECT_EQ(check.console, run.console) << row.label;
    EXPECT_EQ(check.console, kExpectedBanner) << row.label;
    if (HostUnderTest() != ProgramHost::kWindows) {
      EXPECT_EQ(run.exit_status, row.linux_status) << row.label;
    } else {
      EXPECT_GT(run.exit_status, 1) << row.label;
    }
  }
  // Where the output takes it all, the check ends as it always does.
  RunResult check = RunKorvenalWith({"--check"}, dir.path());
  EXPECT_EQ(check.console, kCheckedOneLine);
}

// Directories named again far down a long list are told, wherever the first
// naming was.
TEST(CheckAgainstRun, EveryDirectoryNamedAgainIsTold) {
  constexpr int kLines = 20000;
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write("files/docs/DESCRIPT.ION", "@d7");
  std::string list;
  for (int line = 1; line <= kLines; ++line) {
    if (line == 12500) {
      list += "DOCS C:files\\docs x\r\n";
    } else if (line == kLines) {
      list += "AGAIN C:FILES/DOCS/ x\r\n";
    } else {
      list += "L" + std::to_string(line) + " C:missing\\d" + std::to_string(line) + " x\r\n";
    }
  }
  dir.Write("areas.lst", list);
  RunOptions options;
  options.timeout_seconds = 120;
  RunResult check = RunKorvenalWith({"--check"}, dir.path(), options);
  RunResult run = RunKorvenalIn(dir.path(), options);
  ASSERT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(check.console, std::string(kExpectedBanner) +
                               "Checked 20000 list lines, 2 warnings; no report written.\n");
  // The list as the host finds it: on Windows its name as handed over.
  const std::string list_name =
      HostUnderTest() == ProgramHost::kWindows ? "AREAS.LST" : "areas.lst";
  EXPECT_EQ(Section(check.standard_output, "Warnings:"),
            "Warnings:\n"
            "  " +
                list_name +
                ", lines 1, 2, 3, 4, 5, 6, 7, 8 and 19990 more: no such directory on\n"
                "    this host, so the line counts 0; the list above shows how far its path was\n"
                "    found.\n"
                "  " +
                list_name +
                ", line 20000 (as line 12500): names the same directory as an earlier\n"
                "    line, so it is counted and shown twice.\n");
  EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")), ReportOfRanking(RankingShown(check.standard_output)));
}

// A name that leads nowhere is told with the host's reason for it, found by
// the run's own open: the check and the run count the same.
TEST(CheckAgainstRun, ANameThatLeadsNowhereIsToldWithTheHostsReason) {
  KORVENAL_LINUX_ONLY();  // the host's reasons and paths are Linux's
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\n");
  dir.Write("files/docs/DESCRIPT.ION", "@d2");
  dir.Write("files/locked/DESCRIPT.ION", "@d5");
  chmod(dir.At("files/locked").c_str(), 0);
  dir.MakeDir("files/empty");
  ASSERT_EQ(symlink("loop2", dir.At("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir.At("loop2").c_str()), 0);
  const std::string too_long(130, '\x84');  // 260 bytes of UTF-8: no name is that long
  dir.Write("areas.lst",
            "DOCS C:files\\docs x\r\n"
            "LOCKED C:files\\locked x\r\n"
            "LOOP C:loop1 x\r\n"
            "FILE C:files\\docs\\DESCRIPT.ION x\r\n"
            "LONG C:" +
                too_long +
                " x\r\n"
                "EMPTY C:files\\empty x\r\n"
                "MISSING C:files\\missing x\r\n");
  struct Row {
    int number;
    std::string where;
  };
  const Row rows[] = {
      {1, "found: files/docs/DESCRIPT.ION"},
      {2, "no access: files/locked/"},
      {3, "not opened, a loop of symbolic links: loop1/"},
      {4, "not opened, not a directory: files/docs/DESCRIPT.ION/"},
      {5, "not opened, the host path would be too long"},
      {6, "not found: files/empty/DESCRIPT.ION"},
      {7, "not found beyond files/: no such directory on this host"},
  };
  RunResult check = RunUnprivileged({"--check"}, dir);
  RunResult run = RunUnprivileged({}, dir);
  chmod(dir.At("files/locked").c_str(), 0755);
  ASSERT_EQ(run.exit_status, 0) << run.console;
  for (const Row& row : rows) {
    std::vector<std::string> block = LinesOf(ListLineBlock(check.standard_output, row.number));
    ASSERT_EQ(block.size(), 3u) << check.standard_output;
    EXPECT_EQ(block[2], "       " + row.where) << row.number;
  }
  EXPECT_EQ(run.standard_output, ReportOfRanking(RankingShown(check.standard_output)));
}

// In a directory where others may plant names, the report is written under
// its own spelling, not into a name another user left there: the check
// names the file the run writes.
TEST(CheckAgainstRun, ShowsTheReportNameTheRunWritesAmongPlantedNames) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "planting names of other users takes root";
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: s\\top.ans\r\n");
  dir.Write("areas.lst", "DOCS C:docs x\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d3");
  std::string shared = dir.MakeDir("s");
  chmod(shared.c_str(), 01777);
  std::string planted = dir.Write("s/top.ans", "theirs\n");
  chmod(planted.c_str(), 0666);
  ASSERT_EQ(chown(planted.c_str(), kOtherUser, kOtherUser), 0);

  RunResult check = RunKorvenalWith({"--check"}, dir.path());
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(Section(check.standard_output, "Configuration"),
            "Configuration KORVENAL.CFG\n"
            "  DIRFILE: AREAS.LST (line 1) is areas.lst\n"
            "  ANSIFILE: S\\TOP.ANS (line 2) is s/TOP.ANS\n");
  EXPECT_EQ(check.console, kCheckedOneLine);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "S\\TOP.ANS created.\n");
  EXPECT_EQ(ReadWholeFile(dir.At("s/TOP.ANS")),
            ReportOfRanking(RankingShown(check.standard_output)));
  EXPECT_EQ(ReadWholeFile(planted), "theirs\n");
}

// A report its user may not write, though the directory is theirs: the
// check and the run refuse it alike, and the old report stays.
TEST(CheckAgainstRun, RefusesAReportItsUserMayNotWrite) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write("areas.lst", "DOCS C:docs x\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d3");
  std::string report = dir.Write("TOP.ANS", "old report\r\n");
  chmod(report.c_str(), 0444);
  if (geteuid() == 0) {
    for (const std::string& path : {dir.path(), report}) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
  }
  RunResult check = RunUnprivileged({"--check"}, dir);
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(check.console, std::string(kExpectedBanner) + "Error: Bad filename: TOP.ANS\n");
  EXPECT_EQ(ReadWholeFile(report), "old report\r\n");
  RunResult run = RunUnprivileged({}, dir);
  EXPECT_EQ(run.exit_status, check.exit_status);
  EXPECT_EQ(run.console, check.console);
  EXPECT_EQ(ReadWholeFile(report), "old report\r\n");
}

// With few descriptors left, the check opens what the run opens, in its
// order: a file that the run cannot open for want of one, the check cannot
// either, and says so with the run's reason and ending. A file to read
// takes two descriptors for a moment (the one it is looked at by and the
// one it is read by), the report's new file two as well (its directory's
// and its own).
TEST(CheckAgainstRun, ADescriptorLimitGivesTheCheckTheRunsAnswer) {
  KORVENAL_THIS_MACHINE_ONLY();  // an emulator takes descriptors of its own
  struct Row {
    int descriptors;
    const char* counter_file;  // where the check's line for it ends; none when not reached
    const char* report_line;   // none when not reached
    const char* closing_line;  // none when the run completes
  };
  const char* const kReplacedWhole =
      "Report OUT\\TOP.ANS: replaced whole: a new file is written beside it and renamed over "
      "it.\n";
  const Row rows[] = {
      {4, nullptr, nullptr, "Error: KORVENAL.CFG not found!\n"},
      {5, "not opened, too many open files: docs/DESCRIPT.ION", kReplacedWhole, nullptr},
      {6, "found: docs/DESCRIPT.ION", kReplacedWhole, nullptr},
  };
  // Only the standard streams are handed on: a test driver may leave more
  // descriptors open to its tests.
  auto run_limited = [](const TempDir& dir, int descriptors,
                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command = KorvenalCommandAfter(
        {"-c", "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; exec \"$@\"", "sh",
         "/usr/bin/prlimit", "--nofile=" + std::to_string(descriptors)});
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram("/bin/sh", command, dir.path());
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteReportTree(dir);
    RunResult check = run_limited(dir, row.descriptors, {"--check"});
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), kOldReport) << row.descriptors;
    RunResult run = run_limited(dir, row.descriptors, {});
    EXPECT_EQ(check.exit_status, run.exit_status) << row.descriptors;
    if (row.counter_file != nullptr) {
      EXPECT_EQ(LinesOf(ListLineBlock(check.standard_output, 1)).back(),
                std::string("       ") + row.counter_file)
          << row.descriptors;
    }
    if (row.report_line != nullptr) {
      EXPECT_EQ(Unfolded(Section(check.standard_output, "Report ")), row.report_line)
          << row.descriptors;
    }
    if (row.closing_line != nullptr) {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(check.console, std::string(kExpectedBanner) + row.closing_line);
      EXPECT_EQ(run.console, check.console);
      EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), kOldReport);
    } else {
      EXPECT_EQ(run.exit_status, 0) << run.console;
      EXPECT_EQ(check.console, kCheckedOneLine);
      EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")),
                ReportOfRanking(RankingShown(check.standard_output)));
    }
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"});
  }
}

// The check's line for the report says how the run writes it, and the run
// does: replaced whole, or in place with the reason. The check leaves the
// old report, and nothing beside it.
TEST(CheckAgainstRun, TellsHowTheReportIsWrittenAndWhy) {
  KORVENAL_LINUX_ONLY();
  struct Row {
    const char* label;
    void (*prepare)(const TempDir&);
    uid_t runner;
    const char* how;  // behind "Report OUT\TOP.ANS: "
    bool in_place;    // the report's file keeps its identity
  };
  const bool root = geteuid() == 0;
  const Row rows[] = {
      {"a report of its own", [](const TempDir&) {}, 0,
       "replaced whole: a new file is written beside it and renamed over it.", false},
      {"a second hard link",
       [](const TempDir& dir) { link(dir.At("out/TOP.ANS").c_str(), dir.At("MENU.ANS").c_str()); },
       0,
       "written in place: it has more than one hard link, and a new file renamed over it "
       "would leave the other names with the old report.",
       true},
      {"a directory the runner may not write",
       [](const TempDir& dir) {
         if (geteuid() == 0) {
           chown(dir.At("out/TOP.ANS").c_str(), kNobody, kNobody);
         } else {
           chmod(dir.At("out").c_str(), 0555);
         }
       },
       root ? kNobody : 0, "written in place: its directory takes no new file from this user.",
       true},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteReportTree(dir);
    row.prepare(dir);
    struct stat before;
    ASSERT_EQ(stat(dir.At("out/TOP.ANS").c_str(), &before), 0);
    RunResult check = RunAs(row.runner, dir, {"--check"});
    EXPECT_EQ(check.console, kCheckedOneLine) << row.label;
    EXPECT_EQ(Unfolded(Section(check.standard_output, "Report ")),
              std::string("Report OUT\\TOP.ANS: ") + row.how + "\n")
        << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), kOldReport) << row.label;
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << row.label;
    RunResult run = RunAs(row.runner, dir);
    chmod(dir.At("out").c_str(), 0755);
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "OUT\\TOP.ANS created.\n") << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")),
              ReportOfRanking(RankingShown(check.standard_output)))
        << row.label;
    struct stat after;
    ASSERT_EQ(stat(dir.At("out/TOP.ANS").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, row.in_place) << row.label;
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << row.label;
  }
}

// A report whose owner a new file cannot be given is written in place; so is
// a device. The check says so, and writes neither.
TEST(CheckAgainstRun, TellsOfAReportOfAnotherOwnerAndOfADevice) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "a report of another user takes root";
  TempDir dir;
  WriteReportTree(dir);
  std::string report = dir.At("out/TOP.ANS");
  ASSERT_EQ(chown(dir.At("out").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(report.c_str(), kOtherUser, kOtherUser), 0);
  chmod(report.c_str(), 0666);
  RunResult check = RunAs(kNobody, dir, {"--check"});
  EXPECT_EQ(check.console, kCheckedOneLine);
  EXPECT_EQ(Unfolded(Section(check.standard_output, "Report ")),
            "Report OUT\\TOP.ANS: written in place: its owner, permission bits or attributes "
            "cannot be given to a new file.\n");
  EXPECT_EQ(ReadWholeFile(report), kOldReport);
  EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"});
  RunResult run = RunAs(kNobody, dir);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "OUT\\TOP.ANS created.\n");
  EXPECT_EQ(ReadWholeFile(report), ReportOfRanking(RankingShown(check.standard_output)));
  EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"});

  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: NUL\r\n");
  check = RunKorvenalWith({"--check"}, dir.path());
  EXPECT_EQ(Unfolded(Section(check.standard_output, "Report ")),
            "Report NUL: written in place: a device.\n");
  EXPECT_EQ(check.console, kCheckedOneLine);
}

// On Linux a backslash is part of a name: a drive directory whose name ends
// in one is taken as given.
TEST(CheckAgainstRun, DriveDirectoryEndingInABackslashIsTakenAsGiven) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  dir.Write("work/KORVENAL.CFG", "DIRFILE: areas.lst\r\n");
  dir.Write("work/areas.lst", "DOCS C:\\DOCS x\r\n");
  dir.Write("files\\/docs/DESCRIPT.ION", "@d9");
  const std::vector<std::string> mapping = {"--drive", "C=../files\\"};
  std::vector<std::string> check_arguments = mapping;
  check_arguments.push_back("--check");
  RunResult check = RunKorvenalWith(check_arguments, dir.At("work"));
  RunResult run = RunKorvenalWith(mapping, dir.At("work"));
  EXPECT_EQ(check.console, kCheckedOneLine);
  EXPECT_EQ(ListLineBlock(check.standard_output, 1),
            "    1  DOCS                                                 9\n"
            "       C:\\DOCS\\DESCRIPT.ION\n"
            "       found: ../files\\/docs/DESCRIPT.ION\n");
  EXPECT_EQ(run.standard_output, ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 9}})));
}

// Windows finds names without regard to case, code page 437 letters
// included, and a drive-relative name is the absolute one: the check tells
// lines that name one directory so, as the run counts it for each.
TEST(CheckAgainstRun, WindowsToldTheSameDirectoryWhateverTheCase) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write("files/docs/DESCRIPT.ION", "@d4");
  dir.Write("files/\xC3\xA4rger/DESCRIPT.ION", "@d2");  // "ärger"
  dir.Write("areas.lst",
            "DOCS C:files\\docs x\r\n"
            "DOCS2 C:FILES\\DOCS x\r\n"
            "UML C:files\\\x84rger x\r\n"
            "UML2 C:FILES\\\x8ERGER x\r\n"
            "DOCS3 " +
                DosNameOf(dir.At("files")) + "\\Docs x\r\n");
  RunResult check = RunKorvenalWith({"--check"}, dir.path());
  RunResult run = RunKorvenalIn(dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(Section(check.standard_output, "Warnings:"),
            "Warnings:\n"
            "  AREAS.LST, lines 2 (as line 1), 4 (as line 3) and 5 (as line 1): names the\n"
            "    same directory as an earlier line, so it is counted and shown twice.\n")
      << check.standard_output;
  EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")),
            ExpectedReport(RowsScaledToTheirTotal(
                {{"DOCS", 4}, {"DOCS2", 4}, {"DOCS3", 4}, {"UML", 2}, {"UML2", 2}})));
  EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")), ReportOfRanking(RankingShown(check.standard_output)));
}

}  // namespace
