// SPDX-License-Identifier: MIT
// Runs of the built program with --strict, as a scheduler starts it: each
// mistake that would leave the readers an empty or a stale screen while the
// run seemed to succeed ends it with one "Error: " line and status 1, before
// anything is written; a sound tree runs exactly as without the option.
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/two_areas.h"

namespace {

// Both tests start the program from a table of cases, with each run in a temporary directory built
// for it. The case's configuration, list, input and redirections go through RunWithStreams, which
// calls the program directly or has a shell rearrange its streams first. The first test expects a
// refusal and compares the directory tree before and after one run. The second makes the same run
// without and with the option and compares the two outcomes. One Terminal serves a whole test,
// since the shells need only its device name.
constexpr char kAreas[] = "DOCS C:files\\docs Manuals\r\nGAMES C:files\\games Games\r\n";
constexpr char kListOnly[] = "DIRFILE: areas.lst\r\n";
constexpr char kReportOnly[] = "ANSIFILE: top.ans\r\n";

// A terminal for a standard stream: the shell opens the device by its name.
class Terminal {
 public:
  // An empty name_ means that no terminal could be opened. The destructor and the first test both
  // go by that, so there is no separate flag.
  Terminal() {
    if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) == 0) {
      name_ = ttyname(device_);
    }
  }
  // Both descriptors stay open until here, so that the device name keeps working for every shell
  // started in the meantime. After a failed openpty there is nothing to close.
  ~Terminal() {
    if (!name_.empty()) {
      close(controller_);
      close(device_);
    }
  }
  // A copy would close the same two descriptors a second time.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& name() const { return name_; }

 private:
  int controller_ = -1, device_ = -1;
  std::string name_;
};

// Runs the program under test in `dir` with `arguments`, through the shell
// when there are `streams` (its redirections, "TTY" standing for the
// terminal's device): those rows are this machine's own, and are left out
// under Wine.
RunResult RunWithStreams(const TempDir& dir, const std::string& streams,
                         const std::vector<std::string>& arguments, const Terminal& terminal,
                         const std::string& standard_input = "") {
  RunOptions options;
  options.standard_input = standard_input;
  options.timeout_seconds = 10;  // a run that waits on the terminal fails here
  // Without redirections no shell is needed, and the program reads `standard_input` directly. This
  // is also the only path taken under Wine.
  if (streams.empty()) return RunKorvenalWith(arguments, dir.path(), options);
  std::string redirections = streams;
  // Each pass replaces one placeholder, so "<TTY >TTY" takes two and both streams end up on the
  // same device. The loop ends because a device name such as /dev/pts/3 does not contain the
  // placeholder itself.
  for (size_t at; (at = redirections.find("TTY")) != std::string::npos;) {
    redirections.replace(at, 3, terminal.name());
  }
  // After -c and its script, sh takes the next word as $0 and the rest as "$@", so the command to
  // run must follow the script. The quotes keep an argument with blanks in one piece, while the
  // redirections are part of the script text so that the shell acts on them. With exec the program
  // replaces the shell, and the exit status is the program's own.
  std::vector<std::string> shell =
      KorvenalCommandAfter({"-c", "exec \"$0\" \"$@\" " + redirections});
  // These have to come last: they reach the program through "$@", behind whatever the command
  // already holds.
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return RunProgram("/bin/sh", shell, dir.path(), options);
}

// The entries below `directory`, without their times, so that the trees of
// two runs can be held against each other.
std::string EntryNames(const std::string& directory) {
  // Only listing lines that start with '/' count as entries, and each is cut before " type", so
  // "/a type b" gives "/a". A line without " type" is kept whole, because find then returns npos.
  std::string names;
  const std::string listing = TreeListing(directory);
  for (size_t at = 0; at < listing.size();) {
    size_t end = listing.find('\n', at);
    // A last line without a line end is still read; `at` then passes the end of the listing and
    // the loop stops.
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    if (!line.empty() && line[0] == '/') names += line.substr(0, line.find(" type")) + "\n";
    at = end + 1;
  }
  return names;
}

// One wrong setup and the message it must give. With both `input` and `streams` empty the program
// gets an empty standard input, which is itself the mistake in one of the rows.
struct Mistake {
  const char* label;
  std::string config;
  std::string list;   // areas.lst
  std::string input;  // the standard input, a pipe, unless `streams` says
  std::string streams;
  std::string error;  // behind "Error: "
};

TEST(StrictRun, EachMistakeEndsTheRunWithItsLineAndTheOldReportWhole) {
  Terminal terminal;
  // This skips the whole test, including the rows that use no terminal.
  if (terminal.name().empty()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  const Mistake rows[] = {
      {"a mistyped key", "DIRFLE: areas.lst\r\nANSIFILE: top.ans\r\n", kAreas, "", "",
       "KORVENAL.CFG line 1 holds no key; did you mean DIRFILE:?"},
      {"a key without its colon", "ANSIFILE: top.ans\r\n/ list\r\ndirfile areas.lst\r\n", kAreas,
       "", "", "KORVENAL.CFG line 3 holds no key; did you mean DIRFILE:?"},
      {"a line with no key near", "DIRFILE: areas.lst\r\n# ANSI FILE top.ans\r\n", kAreas, "", "",
       "KORVENAL.CFG line 2 holds no key (DIRFILE: or ANSIFILE:)"},
      {"a configuration with LF line ends", "DIRFILE: areas.lst\nANSIFILE: top.ans\n", kAreas, "",
       "", "KORVENAL.CFG line 1 ends in LF without CR, so the whole file is one line"},
      {"LF line ends behind a comment", "/ settings\nDIRFILE: areas.lst\nANSIFILE: top.ans\n",
       kAreas, "", "", "KORVENAL.CFG line 1 ends in LF without CR, so the whole file is one line"},
      {"a list with LF line ends", kAreasAndTopConfig,
       "DOCS C:files\\docs Manuals\nGAMES C:files\\games Games\n", "", "",
       "AREAS.LST line 1 ends in LF without CR, so the whole list is one line"},
      {"LF line ends from line 2 on", kAreasAndTopConfig,
       "DOCS C:files\\docs Manuals\r\nGAMES C:files\\games Games\nUTILS C:files\\utils x\n", "", "",
       "AREAS.LST line 2 ends in LF without CR, so the whole list is one line"},
      {"no list and an empty standard input", kReportOnly, kAreas, "", "",
       "No list in KORVENAL.CFG (DIRFILE:), and the standard input is empty"},
      {"no list and the null device, as from cron", kReportOnly, kAreas, "", "</dev/null",
       "No list in KORVENAL.CFG (DIRFILE:), and the standard input is empty"},
      {"an empty list name and the null device", "DIRFILE:\r\nANSIFILE: top.ans\r\n", kAreas, "",
       "</dev/null", "KORVENAL.CFG line 1 sets DIRFILE: empty, and the standard input is empty"},
      {"no list and a terminal", kReportOnly, kAreas, "", "<TTY",
       "No list in KORVENAL.CFG (DIRFILE:), and the standard input is a terminal"},
      {"no line leads to a counter file", kAreasAndTopConfig,
       "DOCS C:files\\manuals x\r\nGAMES C:files\\gone x\r\n", "", "",
       "No line of AREAS.LST leads to a counter file (line 1: C:files\\manuals\\DESCRIPT.ION)"},
      {"no line of the standard input leads to a counter file", kReportOnly, kAreas,
       "DOCS C:nowhere x\r\n", "",
       "No line of the standard input leads to a counter file (line 1: C:nowhere\\DESCRIPT.ION)"},
      {"an empty list", kAreasAndTopConfig, "", "", "",
       "AREAS.LST has no lines, so the report would have no rows"},
      {"no report and a closed standard output", kListOnly, kAreas, "", ">&-",
       "No report in KORVENAL.CFG (ANSIFILE:), and the standard output is closed"},
      {"no report and a terminal", kListOnly, kAreas, "", ">TTY",
       "No report in KORVENAL.CFG (ANSIFILE:), and the standard output is a terminal"},
      {"no report and the null device", kListOnly, kAreas, "", ">/dev/null",
       "No report in KORVENAL.CFG (ANSIFILE:), and the standard output is a device, not a file "
       "or pipe"},
      {"an empty report name and a terminal", "DIRFILE: areas.lst\r\nANSIFILE:  \r\n", kAreas, "",
       ">TTY", "KORVENAL.CFG line 2 sets ANSIFILE: empty, and the standard output is a terminal"},
      // The first problem in the order the run meets them.
      {"a key line before LF line ends", "DIRFLE: areas.lst\r\nANSIFILE: top.ans\n", "DOCS\n", "",
       "", "KORVENAL.CFG line 1 holds no key; did you mean DIRFILE:?"},
      {"a terminal input before a terminal output", "/ nothing\r\n", kAreas, "", "<TTY >TTY",
       "No list in KORVENAL.CFG (DIRFILE:), and the standard input is a terminal"},
      {"the configuration before the list", "DIRFILE: areas.lst\r\nANSIFLE: top.ans\r\n",
       "DOCS C:gone\n", "", "", "KORVENAL.CFG line 2 holds no key; did you mean ANSIFILE:?"},
  };
  for (const Mistake& row : rows) {
    if (!row.streams.empty() && HostUnderTest() == ProgramHost::kWindows) continue;
    TempDir dir;
    WriteTwoAreas(dir);
    dir.Write("KORVENAL.CFG", row.config);
    dir.Write("areas.lst", row.list);
    // The listing is taken after the last write and before the run, so any difference found
    // afterwards comes from the program.
    const std::string before = TreeListing(dir.path());
    RunResult run = RunWithStreams(dir, row.streams, {"--strict"}, terminal, row.input);
    EXPECT_FALSE(run.timed_out) << row.label;
    EXPECT_EQ(run.exit_status, 1) << row.label;
    // The whole console text is compared, so a second message or a "created" line would fail the
    // row too.
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "Error: " + row.error + "\n")
        << row.label;
    EXPECT_EQ(run.standard_output, "") << row.label;
    // The old report has to survive byte for byte: a run that emptied top.ans before it noticed
    // the mistake would fail here.
    EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), kPreviousReport) << row.label;
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label << ": a file was made or changed";
  }
}

// Where nothing is wrong, --strict changes nothing: the same console, exit
// status, report and standard output as the run without it.
TEST(StrictRun, ASoundTreeRunsExactlyAsWithoutTheOption) {
  // No check for an empty name is needed here, because none of these rows redirects to TTY.
  Terminal terminal;
  // One setup that must succeed. `report` is what top.ans holds afterwards, which is still the
  // previous report when the configuration names no report file and the output goes elsewhere.
  struct Sound {
    const char* label;
    std::string config;
    std::string list;
    std::string input;
    std::string streams;
    std::string report;  // top.ans afterwards
  };
  // These rows mark where the option must stay quiet. One counter file found out of two is enough,
  // and a counter file without any downloads still counts as found, giving a report with no rows.
  // A closed standard output does not matter once ANSIFILE: names a file.
  const Sound rows[] = {
      {"both counted", "/ settings\r\n\r\n   \r\n" + std::string(kAreasAndTopConfig), kAreas, "",
       "", BothCounted()},
      {"one counter file found of two", kAreasAndTopConfig,
       "DOCS C:files\\docs Manuals\r\nGAMES C:files\\gone Games\r\n", "", "", GamesUncounted()},
      {"counter files found, no downloads", kAreasAndTopConfig, "DOCS C:files\\empty x\r\n", "", "",
       ExpectedReport({})},
      {"the list from the standard input", kReportOnly, "", kAreas, "", BothCounted()},
      {"the report to a pipe", kListOnly, kAreas, "", "", kPreviousReport},
      {"the report to a file", kListOnly, kAreas, "", ">out.ans", kPreviousReport},
      {"a named report and a closed standard output", kAreasAndTopConfig, kAreas, "", ">&-",
       BothCounted()},
  };
  for (const Sound& row : rows) {
    if (!row.streams.empty() && HostUnderTest() == ProgramHost::kWindows) continue;
    std::string outcome[2];
    for (bool strict : {false, true}) {
      // Each of the two runs gets its own tree, so the strict run cannot find a report left by the
      // plain one.
      TempDir dir;
      WriteTwoAreas(dir);
      // The description carries no @d count, so this directory has a counter file but zero
      // downloads.
      dir.Write("files/empty/DESCRIPT.ION", "NEW.ZIP just uploaded\r\n");
      dir.Write("KORVENAL.CFG", row.config);
      dir.Write("areas.lst", row.list);
      RunResult run =
          RunWithStreams(dir, row.streams,
                         strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{},
                         terminal, row.input);
      EXPECT_EQ(run.exit_status, 0) << row.label << (strict ? " --strict" : "");
      EXPECT_EQ(ReadWholeFile(dir.At("top.ans")), row.report)
          << row.label << (strict ? " --strict" : "");
      // `strict` serves as the index: 0 for the plain run, 1 for the strict one. The trees are
      // compared by EntryNames because the two were made at different moments and their times may
      // differ. For the row that writes out.ans this also shows that both runs made the file.
      outcome[strict] = std::to_string(run.exit_status) + "\n" + run.console + "\n" +
                        run.standard_output + "\n" + EntryNames(dir.path());
    }
    EXPECT_EQ(outcome[true], outcome[false]) << row.label;
  }
}

}  // namespace
