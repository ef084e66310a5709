// SPDX-License-Identifier: MIT
#include "driver/options.h"

#include <string>
#include <vector>

#include "driver/driver.h"
#include "gtest/gtest.h"
#include "names/drive_map.h"
#include "support/temp_dir.h"

namespace {

// The command line as the driver has it once it has mapped the drives.
CommandLine Parse(const std::vector<std::string>& arguments) {
  // The drive map is program-wide and outlasts a call. Without this, a row that maps C would make
  // the next row's C fail as mapped already.
  ResetDriveMap();
  std::vector<const char*> argv = {"korvenal"};
  // Only pointers are stored, and the drives of the returned command are views into the same
  // characters. The caller's strings must therefore live as long as the command is used; the local
  // `argv` need not.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  CommandLine command = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  // Adds the step that looks at directories, so the rows can expect "is not a directory", which
  // the parser alone never reports.
  MapDrives(command);
  return command;
}

TEST(ParseCommandLine, ReadsEachOptionAndRefusesEverythingElse) {
  TempDir dir;
  // An ordinary file, for the row whose path exists and still cannot be mapped.
  dir.Write("file", "");
  // Some rows expect this path whole in the message. That holds only while "C=", the path and
  // "/file" together stay within the 60 characters ShownStart leaves uncut, so the path may have
  // 53 at most.
  const std::string here = dir.path();
  struct Row {
    std::vector<std::string> arguments;
    ProgramMode mode;
    std::string problem;
  };
  // Problems are given as code page 437: the two UTF-8 bytes C3 A4 come back as the single byte
  // 84, and the lone FF as "?". A row that succeeds expects an empty problem.
  const Row rows[] = {
      {{}, ProgramMode::kRun, ""},
      {{"--drive", "C=" + here}, ProgramMode::kRun, ""},
      {{"--drive=c=" + here, "--drive", "D=" + here}, ProgramMode::kRun, ""},
      {{"--check"}, ProgramMode::kCheck, ""},
      {{"--drive", "C=" + here, "--check"}, ProgramMode::kCheck, ""},
      {{"--help"}, ProgramMode::kHelp, ""},
      {{"-h"}, ProgramMode::kHelp, ""},
      {{"--version"}, ProgramMode::kVersion, ""},
      {{"-V"}, ProgramMode::kVersion, ""},
      {{"--check", "-V", "--help"}, ProgramMode::kHelp, ""},
      {{"--check", "--version"}, ProgramMode::kVersion, ""},
      {{"--bogus"}, ProgramMode::kUsageError, "unknown option --bogus"},
      {{"-x", "--bogus"}, ProgramMode::kUsageError, "unknown option -x"},
      {{"--help", "top.ans"}, ProgramMode::kUsageError, "unexpected argument top.ans"},
      {{"--check="}, ProgramMode::kUsageError, "unknown option --check="},
      {{"K\xC3\xA4se"}, ProgramMode::kUsageError, "unexpected argument K\x84se"},
      {{"\xFF"}, ProgramMode::kUsageError, "unexpected argument ?"},
      {{"--drive"},
       ProgramMode::kUsageError,
       "--drive needs a drive letter and a directory, C=DIR"},
      {{"--drive", "C"},
       ProgramMode::kUsageError,
       "--drive C: give a drive letter and a directory, C=DIR"},
      {{"--drive", "C="},
       ProgramMode::kUsageError,
       "--drive C=: give a drive letter and a directory, C=DIR"},
      {{"--drive", "1=/"},
       ProgramMode::kUsageError,
       "--drive 1=/: give a drive letter and a directory, C=DIR"},
      {{"--drive", "C:=/"},
       ProgramMode::kUsageError,
       "--drive C:=/: give a drive letter and a directory, C=DIR"},
      {{"--drive", "C=" + here + "/file"},
       ProgramMode::kUsageError,
       "--drive C=" + here + "/file: " + here + "/file is not a directory"},
      {{"--drive=C=nowhere"},
       ProgramMode::kUsageError,
       "--drive C=nowhere: nowhere is not a directory"},
      {{"--drive", "c=/", "--drive=C=" + here},
       ProgramMode::kUsageError,
       "--drive C=" + here + ": drive C: is mapped already"},
      // A drive that cannot be mapped comes before what is wrong behind it.
      {{"--drive", "C=nowhere", "--bogus"},
       ProgramMode::kUsageError,
       "--drive C=nowhere: nowhere is not a directory"},
      {{"--drive", "C=nowhere", "--drive", "c=/"},
       ProgramMode::kUsageError,
       "--drive C=nowhere: nowhere is not a directory"},
      {{"--drive", "C=" + here, "--bogus"}, ProgramMode::kUsageError, "unknown option --bogus"},
      {{"--help", "--drive", "C=nowhere"},
       ProgramMode::kUsageError,
       "--drive C=nowhere: nowhere is not a directory"},
  };
  for (const Row& row : rows) {
    // Rebuilds the command line for the failure message, as the rows have no names. The checks are
    // EXPECT, so one failing row does not hide those after it.
    std::string shown;
    for (const std::string& argument : row.arguments) shown += " " + argument;
    CommandLine command = Parse(row.arguments);
    EXPECT_EQ(command.mode, row.mode) << shown;
    EXPECT_EQ(command.problem.view(), row.problem) << shown;
  }
}

// Checks the flag apart from the mode, because --strict is also accepted with help and version,
// where RunKorvenal does not look at it.
TEST(ParseCommandLine, StrictGoesWithARunAndEverythingButACheck) {
  TempDir dir;
  const std::string check_and_strict =
      "--check and --strict do not go together: a check writes no report";
  struct Row {
    std::vector<std::string> arguments;
    ProgramMode mode;
    bool strict;
    std::string problem;
  };
  // Each usage error expects `strict` to be false, even where --strict was given: the parser
  // returns before it copies the flag. With --help or -V the flag has been copied, so those rows
  // expect true.
  const Row rows[] = {
      {{}, ProgramMode::kRun, false, ""},
      {{"--strict"}, ProgramMode::kRun, true, ""},
      {{"--strict", "--strict"}, ProgramMode::kRun, true, ""},
      {{"--drive", "C=" + dir.path(), "--strict"}, ProgramMode::kRun, true, ""},
      {{"--check"}, ProgramMode::kCheck, false, ""},
      {{"--strict", "--check"}, ProgramMode::kUsageError, false, check_and_strict},
      {{"--check", "--strict"}, ProgramMode::kUsageError, false, check_and_strict},
      {{"--help", "--strict", "--check"}, ProgramMode::kUsageError, false, check_and_strict},
      {{"--strict", "--help"}, ProgramMode::kHelp, true, ""},
      {{"--strict", "-V"}, ProgramMode::kVersion, true, ""},
      {{"--strict=yes"}, ProgramMode::kUsageError, false, "unknown option --strict=yes"},
      {{"--strict", "x"}, ProgramMode::kUsageError, false, "unexpected argument x"},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& argument : row.arguments) shown += " " + argument;
    CommandLine command = Parse(row.arguments);
    EXPECT_EQ(command.mode, row.mode) << shown;
    EXPECT_EQ(command.strict, row.strict) << shown;
    EXPECT_EQ(command.problem.view(), row.problem) << shown;
  }
  // Leaves no drive behind for a later test in the same process.
  ResetDriveMap();
}

// Calls the parser directly and not through Parse, so MapDrives does not run. If it did,
// "nowhere/" would turn the check into a usage error.
TEST(ParseCommandLine, KeepsTheDrivesInTheirOrderAndMapsNone) {
  // The last two checks expect no mapping, so one left by an earlier test has to go first.
  ResetDriveMap();
  const char* const argv[] = {"korvenal", "--drive", "c=nowhere/", "--drive=Q=/", "--check"};
  // The count covers the program's name and the four arguments behind it; there is no closing null
  // pointer, and the parser reads none.
  CommandLine command = ParseCommandLine(5, argv);
  EXPECT_EQ(command.mode, ProgramMode::kCheck);
  // Stops the test here on a wrong count, since the checks below read both entries.
  ASSERT_EQ(command.drive_count, 2);
  // The letter stays as written, and so does the slash at the end of the directory: the parser
  // normalises neither.
  EXPECT_EQ(command.drives[0].letter, 'c');
  EXPECT_EQ(command.drives[0].directory, "nowhere/");
  EXPECT_EQ(command.drives[0].argument, "c=nowhere/");
  EXPECT_EQ(command.drives[1].letter, 'Q');
  EXPECT_EQ(command.drives[1].directory, "/");
  // Asked in upper case although the argument had "c", as the map finds a drive by either case.
  EXPECT_EQ(MappedDriveDirectory('C'), nullptr);
  EXPECT_EQ(MappedDriveDirectory('Q'), nullptr);
}

// The limit is 8 throughout, so "8" and "9" lie on either side of it, as "1" and "0" do at the
// lower end. "4096" and "0004" are refused for their length before a digit is read.
TEST(ParseThreadCount, TakesAWholeNumberWithinTheRangeAndNothingElse) {
  struct Row {
    const char* value;
    bool taken;
    int threads;  // when taken
  };
  const Row rows[] = {
      {"1", true, 1},   {"4", true, 4},     {"8", true, 8},    {"08", true, 8},
      {"0", false, 0},  {"9", false, 0},    {"", false, 0},    {"-1", false, 0},
      {"+2", false, 0}, {" 2", false, 0},   {"2 ", false, 0},  {"2x", false, 0},
      {"x", false, 0},  {"4096", false, 0}, {"0004", false, 0}, {"1.5", false, 0},
  };
  for (const Row& row : rows) {
    // A value no row expects, and outside the range: finding it unchanged shows that a refused
    // text wrote nothing to `threads`.
    int threads = -7;
    EXPECT_EQ(ParseThreadCount(row.value, 8, threads), row.taken) << '"' << row.value << '"';
    EXPECT_EQ(threads, row.taken ? row.threads : -7) << '"' << row.value << '"';
  }
}

TEST(MapDrives, MapsTheDrivesTheCommandLineNames) {
  TempDir dir;
  // The returned command is dropped, as only the map matters here. The argument strings end with
  // this statement, so the checks below also depend on the map not pointing into them.
  Parse({"--drive", "c=" + dir.path() + "/", "--drive=Q=/"});
  // The slash at the end of the argument is gone from the mapped directory.
  EXPECT_EQ(MappedDriveDirectory('C'), dir.path());
  // The root loses its slash in the same way and becomes an empty text, which differs from the
  // null pointer of an unmapped drive. EXPECT_STREQ compares the characters, where EXPECT_EQ would
  // compare two pointers.
  EXPECT_STREQ(MappedDriveDirectory('q'), "");
  EXPECT_EQ(MappedDriveDirectory('D'), nullptr);
  ResetDriveMap();
}

}  // namespace
