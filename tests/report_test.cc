// SPDX-License-Identifier: MIT
// Whole runs of the built program over real trees, from KORVENAL.CFG to the
// report, compared byte for byte with the screen they must produce.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using Ranked = std::vector<std::pair<std::string, uint16_t>>;

// Every file below `root` with its content: what a run must leave alone.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Relative names keep the temporary directory's own path out of the keys. Directories are
    // entered too, with a marker as content, so a run that creates or removes an empty one changes
    // the map.
    std::string relative = std::filesystem::relative(entry.path(), root).string();
    files[relative] = entry.is_directory() ? "<directory>" : ReadWholeFile(entry.path().string());
  }
  return files;
}

// AddDirectory gathers list lines in memory and writes each description file at once; the list
// reaches the disk only in Run, so directories must be added before it. Tests that need another
// configuration write both files themselves and call RunKorvenalIn. The test framework builds a
// new fixture for each test, so the tree and list start empty.
class ReportRun : public testing::Test {
 protected:
  // A list line and the description file of one directory below files/.
  void AddDirectory(const std::string& name, const std::string& area,
                    const std::string& description) {
    // For DOCS and docs this gives "DOCS C:files\docs DOCS area". With no backslash after the
    // colon the path is relative to the drive's current directory.
    list_ += name + " C:files\\" + area + " " + name + " area\r\n";
    dir_.Write("files/" + area + "/DESCRIPT.ION", description);
  }

  // The default name is in lower case on purpose: ExpectCompletedRun looks for TOP.ANS, so the
  // program's upper-casing is checked as well. Both files are written anew on each call, so a test
  // may call this repeatedly with different names.
  RunResult Run(const std::string& report_name = "top.ans") {
    dir_.Write("KORVENAL.CFG",
               "/ written by the test\r\nDIRFILE: areas.lst\r\nANSIFILE: " + report_name + "\r\n");
    dir_.Write("areas.lst", list_);
    return RunKorvenalIn(dir_.path());
  }

  // Fits only a run with the default report name. `ranked` must already be in report order,
  // without the directories that are expected to be missing from the screen.
  void ExpectCompletedRun(const RunResult& run, const Ranked& ranked) {
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n");
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadWholeFile(dir_.At("TOP.ANS")), ExpectedReport(RowsScaledToTheirTotal(ranked)));
  }

  TempDir dir_;
  std::string list_;
};

TEST_F(ReportRun, WholePipelineWritesTheRankedScreen) {
  AddDirectory("DOCS", "docs",
               "MANUAL.ZIP  Reference manual  @d12\r\nGUIDE.ZIP   Starter guide   @d30\r\n");
  AddDirectory("GAMES", "games", "CHESS.ZIP  Chess @d40000\r\n");
  list_ += "UPLOADS C:files\\uploads New uploads\r\n";  // no description file at all
  // The directory exists but is empty, so this covers a missing description file and not a missing
  // directory.
  dir_.MakeDir("files/uploads");
  AddDirectory("WRAPPED", "wrapped", "A.ZIP @d65535\r\nB.ZIP @d1\r\n");  // sums to 0
  AddDirectory("Utilities", "utils", "X.ZIP @d42\r\n");  // ties with DOCS, listed later
  AddDirectory("TEXTS", "texts", "NOTES.TXT no counter here\r\n");

  // DOCS is 12 + 30 = 42 and ties with Utilities, so list order decides. WRAPPED is 65535 + 1,
  // which is 0 in 16 bits, and drops out like UPLOADS and TEXTS.
  ExpectCompletedRun(Run(), {{"GAMES", 40000}, {"DOCS", 42}, {"Utilities", 42}});
}

TEST_F(ReportRun, ListOfMoreThanHundredLinesShowsTheTopTenOfTheWholeList) {
  // 300 directories with small counts and zeros; the busiest stand beyond
  // line 100, and a tie of 50s straddles the cut.
  Ranked listed;
  for (int line = 1; line <= 300; ++line) {
    uint16_t downloads = static_cast<uint16_t>(line % 9 == 0 ? 0 : line % 13 + 1);
    if (line == 20) downloads = 50;
    if (line == 150 || line == 220 || line == 260 || line == 299) downloads = 50;
    if (line >= 250 && line < 256) downloads = static_cast<uint16_t>(900 + line);
    std::string name = "AREA" + std::to_string(line);
    AddDirectory(name, "a" + std::to_string(line), "F.ZIP @d" + std::to_string(downloads) + "\r\n");
    listed.push_back({name, downloads});
  }
  Ranked ranked = listed;
  // Stable, so that equal counts keep their list order; a plain sort could put AREA299 before
  // AREA260.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // Six counts above 1000 and five 50s make eleven candidates for ten rows, so no zero can get in.
  ranked.resize(10);
  ASSERT_EQ(ranked[9], (std::pair<std::string, uint16_t>{"AREA260", 50}));  // AREA299 is cut

  ExpectCompletedRun(Run(), ranked);
}

TEST_F(ReportRun, BadCounterDoesNotEndTheList) {
  AddDirectory("FIRST", "first",
               "A.ZIP [@d3] bracketed\r\nB.ZIP @dx @d3. typo\r\nC.ZIP @d5 fine\r\n");
  AddDirectory("SECOND", "second", "D.ZIP @d9\r\n");

  // Only @d5 counts in FIRST: the bracketed @d3, @dx and "@d3." add nothing, and reading goes on
  // after them.
  ExpectCompletedRun(Run(), {{"SECOND", 9}, {"FIRST", 5}});
}

TEST_F(ReportRun, EmptyReportNameWritesTheScreenToTheStandardOutput) {
  AddDirectory("DOCS", "docs", "@d3\r\n");
  dir_.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\n");
  dir_.Write("areas.lst", list_);
  // Taken after the input files are written, so any later difference comes from the run.
  std::map<std::string, std::string> before = Snapshot(dir_.path());

  RunResult run = RunKorvenalIn(dir_.path());

  // The report name is empty, hence the space straight after the banner.
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + " created.\n");
  EXPECT_EQ(run.standard_output, ExpectedReport({{"DOCS", 3, 20}}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

TEST_F(ReportRun, ReportInAMissingDirectoryIsABadFilename) {
  AddDirectory("DOCS", "docs", "@d3\r\n");
  // An unrelated report that must survive; the snapshots also show that no NOWHERE directory is
  // made.
  dir_.Write("OLD.ANS", "an earlier report");
  dir_.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: nowhere\\top.ans\r\n");
  dir_.Write("areas.lst", list_);
  std::map<std::string, std::string> before = Snapshot(dir_.path());

  RunResult run = RunKorvenalIn(dir_.path());

  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: Bad filename: NOWHERE\\TOP.ANS\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

TEST_F(ReportRun, FullDeviceAsReportEndsWithTheFailureStop) {
  // On Linux /dev/full can be opened, but every write fails for lack of space, so the run fails at
  // the write and not at the opening.
  ASSERT_EQ(symlink("/dev/full", dir_.At("FULL.ANS").c_str()), 0);
  AddDirectory("DOCS", "docs", "@d3\r\n");
  // The device by its own name (Z: is the root of this machine under Wine).
  std::string device = HostUnderTest() == ProgramHost::kWindows ? "z:\\dev\\full" : "c:\\dev\\full";
  for (const std::string& report_name : {device, std::string("full.ans")}) {
    RunResult run = Run(report_name);
    EXPECT_EQ(run.standard_output, "Runtime error 101 at WriteAnsiReport/write.\r\n")
        << report_name;
    // The banner alone: a failed write must not be followed by the "created" line.
    EXPECT_EQ(run.console, kExpectedBanner) << report_name;
    EXPECT_EQ(run.exit_status, 101) << report_name;
  }
}

}  // namespace
