// Runs of the built program with --check on trees that each show one of the
// reasons it gives: a configuration line without a key and the key it was
// likely meant to be, where a list that is not found was looked for, how far
// the path of a directory that is not there was found, and what the totals
// count.
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "support/check_output.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr char kConfig[] = "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n";
constexpr char kOldReport[] = "\x1b[2J old report\r\n";

struct Reason {
  const char* label;
  std::string config;
  std::string list;                          // areas.lst
  std::map<std::string, std::string> files;  // more files of the tree
  int exit_status;
  std::string console;  // behind the banner
  std::string heading;  // the section shown
  std::string section;  // from the heading to the next empty line
};

// What the check shows of the host's names is Linux's here.
TEST(CheckReasons, EachTreeShowsItsReasonAndNothingIsWritten) {
  KORVENAL_LINUX_ONLY();
  const std::string eleven_lines = [] {
    std::string list;
    for (int i = 1; i <= 11; ++i)
      list += "A" + std::to_string(i) + " C:a" + std::to_string(i) + "\r\n";
    return list + "NONE C:gone\r\n";
  }();
  std::map<std::string, std::string> eleven_files;
  for (int i = 1; i <= 11; ++i) {
    eleven_files["a" + std::to_string(i) + "/DESCRIPT.ION"] = "@d" + std::to_string(100 + i);
  }
  const Reason rows[] = {
      {"a mistyped key, with the key it is near",
       "DIRFLE: areas.lst\r\nANSIFILE: top.ans\r\n",
       "",
       {},
       0,
       "Checked 0 list lines, 1 warning; no report written.\n",
       "Warnings:",
       "Warnings:\n"
       "  KORVENAL.CFG, line 1: no key, so the line sets nothing. Did you mean DIRFILE:?\n"},
      {"keys near both, and a line near none, in line order",
       "/ settings\r\nansifile top.ans\r\n# the list\r\nDIRFILE areas.lst\r\nDIRFILE: "
       "areas.lst\r\n",
       "DOCS C:docs\r\n",
       {{"docs/DESCRIPT.ION", "@d1"}},
       0,
       "Checked 1 list line, 3 warnings; no report written.\n",
       "Warnings:",
       "Warnings:\n"
       "  KORVENAL.CFG, line 2: no key, so the line sets nothing. Did you mean\n"
       "    ANSIFILE:?\n"
       "  KORVENAL.CFG, line 3: no key, so the line sets nothing. A comment starts with\n"
       "    /; the keys are DIRFILE: and ANSIFILE:.\n"
       "  KORVENAL.CFG, line 4: no key, so the line sets nothing. Did you mean DIRFILE:?\n"},
      {"a list that is not there",
       "DIRFILE: nope.lst\r\n",
       "",
       {},
       1,
       "Error: NOPE.LST not found!\n",
       "Configuration",
       "Configuration KORVENAL.CFG\n"
       "  DIRFILE: NOPE.LST (line 1): not found: NOPE.LST\n"
       "  ANSIFILE: not set, so the report would go to the standard output\n"},
      {"a list whose directory is not there",
       "DIRFILE: c:bbs\\lists\\nope.lst\r\n",
       "",
       {{"bbs/README", ""}},
       1,
       "Error: C:BBS\\LISTS\\NOPE.LST not found!\n",
       "Configuration",
       "Configuration KORVENAL.CFG\n"
       "  DIRFILE: C:BBS\\LISTS\\NOPE.LST (line 1): not found beyond bbs/: no such\n"
       "    directory on this host\n"
       "  ANSIFILE: not set, so the report would go to the standard output\n"},
      {"directories and counter files that are not there",
       kConfig,
       "DOCS C:files\\docs\r\nGONE C:files\\gone\\deep\r\nEMPTY C:files\\empty\r\n"
       "ELSEWHERE C:nowhere\\x\r\n",
       {{"files/docs/DESCRIPT.ION", "@d3"}, {"files/empty/FILE.ZIP", ""}},
       0,
       "Checked 4 list lines, 2 warnings; no report written.\n",
       "Warnings:",
       "Warnings:\n"
       "  areas.lst, lines 2 and 4: no such directory on this host, so the line counts\n"
       "    0; the list above shows how far its path was found.\n"
       "  areas.lst, line 3: no counter file (DESCRIPT.ION) in the directory, so the\n"
       "    line counts 0.\n"},
      {"how far a missing directory's path was found",
       kConfig,
       "GONE C:files\\gone\\deep\r\n",
       {{"files/docs/DESCRIPT.ION", "@d3"}},
       0,
       "Checked 1 list line, 1 warning; no report written.\n",
       "Directory list",
       "Directory list areas.lst\n"
       " Line  Name                                         Downloads\n"
       "    1  GONE                                                 0\n"
       "       C:files\\gone\\deep\\DESCRIPT.ION\n"
       "       not found beyond files/: no such directory on this host\n"},
      {"the ranking's total and the list's", kConfig, eleven_lines, eleven_files, 0,
       "Checked 12 list lines, 1 warning; no report written.\n", "All 12",
       "All 12 list lines: 1166 downloads.\n"},
      {"one line",
       kConfig,
       "DOCS C:docs\r\n",
       {{"docs/DESCRIPT.ION", "@d1"}},
       0,
       "Checked 1 list line, 0 warnings; no report written.\n",
       "The list's",
       "The list's one line: 1 download.\n"},
  };
  for (const Reason& row : rows) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", row.config);
    dir.Write("areas.lst", row.list);
    dir.Write("top.ans", kOldReport);
    for (const auto& [name, bytes] : row.files) dir.Write(name, bytes);
    const std::string before = TreeListing(dir.path());
    RunResult check = RunKorvenalWith({"--check"}, dir.path());
    EXPECT_EQ(check.exit_status, row.exit_status) << row.label;
    EXPECT_EQ(check.console, std::string(kExpectedBanner) + row.console) << row.label;
    EXPECT_EQ(Section(check.standard_output, row.heading), row.section) << row.label << "\n"
                                                                        << check.standard_output;
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label << ": a file was made or changed";
  }
}

}  // namespace
