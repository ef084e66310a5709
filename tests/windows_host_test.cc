// SPDX-License-Identifier: MIT
// Runs of korvenal.exe under Wine for what only the Windows host does: the
// system resolves the names, and the console is a real one with colours.
// Each test is skipped for the other hosts.
#include <string>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

void EraseAll(std::string& text, const std::string& part) {
  for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
}

TEST(WindowsHost, SystemResolvesDriveLettersSeparatorsCaseAndTrailingDot) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("Files/Docs/DESCRIPT.ION", "@d3\r\n");
  dir.Write("Files/Games/DESCRIPT.ION", "@d2\r\n");
  std::string root = DosNameOf(dir.path());  // C:\korvenal-tests\...
  ASSERT_EQ(root.substr(0, 3), "C:\\");
  // A leading run of separators is the root of the current drive, not the
  // network name \\KORVENAL-TESTS\...
  std::string from_root = "\\\\" + root.substr(3);
  dir.Write("KORVENAL.CFG",
            "DIRFILE: " + from_root + "\\\\LISTS//areas.lst\r\nANSIFILE: top.ans.\r\n");
  dir.Write("lists/AREAS.LST",
            // a drive-relative name, from the drive's current directory
            "DOCS C:files\\docs x\r\n"
            // an absolute one with both separators and separator runs
            "GAMES " +
                root + "\\/files//GAMES\\\\\\ x\r\n");

  RunResult run = RunKorvenalIn(dir.path());

  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS. created.\n");
  EXPECT_EQ(run.exit_status, 0);
  // The system created the report without the trailing dot of its name.
  EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")),
            ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 3}, {"GAMES", 2}})));
}

TEST(WindowsHost, NulIsTheSystemsDeviceInAnyDirectory) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.MakeDir("files");
  dir.Write("KORVENAL.CFG", "DIRFILE: nul\r\nANSIFILE: C:files\\Nul\r\n");
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "C:FILES\\NUL created.\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(FileExists(dir.At("files/NUL")));
}

// Wine gives a program whose standard error is a terminal a console of its
// own, which shows the attributes that the program sets as ANSI sequences.
TEST(WindowsHost, RealConsoleShowsCodePage437InWhiteThenTheConsolesOwnColour) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: t\x8E.ans\r\n");
  dir.Write("AREAS.LST", "");
  std::string seen = ConsoleOnTerminal(dir.path());
  // Wine hides the cursor while it draws; the terminal turns LF into CR LF.
  EraseAll(seen, "\x1b[?25l");
  EraseAll(seen, "\x1b[?25h");
  EraseAll(seen, "\r");
  // White is bright white; light grey, the colour the console started with, is
  // its default; the console's own attributes are back after every statement.
  EXPECT_EQ(seen,
            "\x1b[97mKORVENAL V1.0\x1b[m - the busiest download directories\n"
            "T\xC3\x84.ANS created.\n");
  EXPECT_TRUE(FileExists(dir.At("T\xC3\x84.ANS")));
}

// CON is the system's console: the report is drawn on it, its code page 437
// shown as the console shows it. Without a console it cannot be opened.
TEST(WindowsHost, ConIsTheConsoleOfTheRun) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: con\r\n");
  dir.Write("AREAS.LST", "");
  std::string seen = ConsoleOnTerminal(dir.path());
  EXPECT_NE(seen.find("\xE2\x94\x8C"), std::string::npos) << seen;  // the frame's corner
  EraseAll(seen, "\x1b[?25h");
  EraseAll(seen, "\r");
  EXPECT_EQ(seen.substr(seen.size() - 13), "CON created.\n");
  EXPECT_FALSE(FileExists(dir.At("CON")));

  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: Bad filename: CON\n");
}

// --check shows each counter file under the name the system is handed:
// the separator run cut to one, the letter case as written.
TEST(WindowsHost, CheckShowsTheNamesAsTheSystemGetsThem) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write("AREAS.LST", "DOCS C:files\\\\docs x\r\nNONE C:nowhere x\r\n");
  dir.Write("files/Docs/DESCRIPT.ION", "@d4");
  RunResult run = RunKorvenalWith({"--check"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.standard_output.find("\n       found: C:files\\docs\\DESCRIPT.ION\n"),
            std::string::npos)
      << run.standard_output;
  EXPECT_NE(run.standard_output.find("\n       path not found: C:nowhere\\DESCRIPT.ION\n"),
            std::string::npos)
      << run.standard_output;
  EXPECT_FALSE(FileExists(dir.At("TOP.ANS")));
}

}  // namespace
