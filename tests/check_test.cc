// SPDX-License-Identifier: MIT
// Runs of the built program with --check over real trees: what it shows for
// each list line, its warnings, its agreement with a run, and that it writes
// nothing.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/check_output.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// CR LF ends matter here: with bare line feeds the two keys would read as one line, which is the
// case CheckLineFeeds builds on purpose. Both names are relative, so they resolve in the directory
// the program is started in.
constexpr char kConfig[] = "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n";
constexpr char kOldReport[] = "\x1b[2J old report\r\n";

// Counts the code points of a UTF-8 string by leaving out continuation bytes, those of the form
// 10xxxxxx. It takes one column for each code point, which holds for the box characters the check
// prints but would not for wide or combining ones.
int Columns(const std::string& utf8) {
  int columns = 0;
  // For "∩╗┐", nine bytes E2 88 A9 E2 95 97 E2 94 90, only the three E2 bytes pass the test, so
  // the result is 3.
  for (char c : utf8) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

// A tree with every mistake a sysop makes in the list, one on each line.
// What --check shows of the host's names is the host's own: these trees and
// their expected text are Linux's. On Windows the names are shown as they are
// handed to the system.
class CheckRun : public testing::Test {
 protected:
  void SetUp() override {
    KORVENAL_LINUX_ONLY();
    dir_.Write("KORVENAL.CFG", kConfig);
    // The old report lies where the run writes its own, so AgreesWithARunOnEveryCount can match
    // the ranking only if the run really replaced it.
    dir_.Write("TOP.ANS", kOldReport);
    dir_.Write("files/docs/DESCRIPT.ION", "DOC.ZIP @d12\r\n");
    // Expected to count 30: the second mark, with a full stop after its digits, adds nothing. The
    // lower-case file name checks that the counter file is found without regard to case.
    dir_.Write("files/games/descript.ion", "@d30 @d3.\r\n");
    // The sum is 65535 + 10 = 65545, and 65545 - 65536 = 9 is what the list line must show.
    dir_.Write("files/big/DESCRIPT.ION", "@d65535 @d10\r\n");
    dir_.MakeDir("files/DESCRIPT.ION");
    const std::string games = dir_.At("files/games");
    // The position of an entry is its list line number, and the expected warnings and blocks cite
    // these numbers, so a new entry belongs at the end. The byte order mark is a literal of its
    // own, as the D of DOCS would otherwise be read as a further hex digit. The last entry passes
    // its length, 19, because a plain C string would end at the NUL.
    list_ = {
        "\xEF\xBB\xBF"
        "DOCS C:files\\docs Manuals",                 // 1 byte order mark
        "GAMES " + games + " Linux path",             // 2 no drive colon
        "TAB\tC:files\\docs x",                       // 3 tab as separator
        "MISSPELT C:files\\gmaes x",                  // 4 not found
        "AGAIN c:FILES/DOCS again",                   // 5 same as line 1
        std::string(50, 'N') + " C:files/games x",    // 6 name cut at 45
        "WRAPS C:files/big x",                        // 7 wraps past 65535
        "LONG C:" + std::string(250, 'p') + " x",     // 8 too long to open
        "FIXED C:" + games + " with a drive letter",  // 9 right
        "NOTFILE C:files x",                          // 10 a directory
        std::string("NUL C:files\\do\0cs x", 19),     // 11 a NUL byte
    };
    std::string list;
    // A bare line feed would not end a line for the program, so the entries are joined with CR LF.
    for (const std::string& line : list_) list += line + "\r\n";
    dir_.Write("areas.lst", list);
  }

  TempDir dir_;
  std::vector<std::string> list_;
};

TEST_F(CheckRun, ShowsEachWarningOnItsLinesAndWritesNothing) {
  const std::string before = TreeListing(dir_.path());
  RunResult run = RunKorvenalWith({"--check"}, dir_.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) +
                             "Checked 11 list lines, 9 warnings; no report written.\n");
  EXPECT_EQ(TreeListing(dir_.path()), before);
  // Folded to 80 columns; only a word longer than a line runs past them, or
  // a host path, which stays behind its label.
  for (const std::string& line : LinesOf(run.standard_output)) {
    if (Columns(line) <= 80) continue;
    size_t host_path = line.find(dir_.path());
    if (host_path != std::string::npos) {
      EXPECT_LE(Columns(line.substr(0, host_path)), 80) << line;
      EXPECT_EQ(line.find(' ', host_path), std::string::npos) << line;
    } else {
      EXPECT_EQ(line.find(' ', line.find_first_not_of(' ')), std::string::npos) << line;
    }
  }

  // In the order of their first lines.
  EXPECT_EQ(Section(run.standard_output, "Warnings:"),
            "Warnings:\n"
            "  areas.lst, line 1: a UTF-8 byte order mark (∩╗┐) at the start, which becomes\n"
            "    part of the first name. Save the file without it, as plain text.\n"
            "  areas.lst, line 2: no drive colon, so the path is taken from the line's first\n"
            "    character (its name). Put a drive letter before the path, also before a host\n"
            "    path such as C:/srv/files/games; --drive maps the letter of a moved tree.\n"
            "  areas.lst, lines 2 and 4: no such directory on this host, so the line counts\n"
            "    0; the list above shows how far its path was found.\n"
            "  areas.lst, line 3: a tab inside the line; only blanks separate the name from\n"
            "    the path, so the tab is part of the name or the path. Use blanks instead.\n"
            "  areas.lst, line 3: no counter file (DESCRIPT.ION) in the directory, so the\n"
            "    line counts 0.\n"
            "  areas.lst, line 5 (as line 1): names the same directory as an earlier line, so\n"
            "    it is counted and shown twice.\n"
            "  areas.lst, line 6: the name is longer than 45 characters; the report shows its\n"
            "    first 45.\n"
            "  areas.lst, line 7: the downloads add up to more than 65535 and are kept modulo\n"
            "    65536 (the line above says how many were counted).\n"
            "  areas.lst, line 8: the counter file name is too long to open; the directory\n"
            "    counts 0. Shorten the path.\n")
      << run.standard_output;
}

TEST_F(CheckRun, ShowsWhatEachLineBecomesAndWhereItsFileIs) {
  std::string output = RunKorvenalWith({"--check"}, dir_.path()).standard_output;
  const std::string games = dir_.At("files/games");
  std::string dos_games = games;
  for (char& c : dos_games) c = c == '/' ? '\\' : c;
  struct Row {
    int number;
    std::string block;
  };
  const Row rows[] = {
      {1,
       "    1  ∩╗┐DOCS                                             12\n"
       "       C:files\\docs\\DESCRIPT.ION\n"
       "       found: files/docs/DESCRIPT.ION\n"},
      {2,
       "    2  GAMES                                                0\n"
       "       GAMES\\DESCRIPT.ION\n"
       "       not found beyond the current directory: no such directory on this host\n"},
      {3,
       "    3  TAB<TAB>C:files\\docs                                 0\n"
       "       C:\\DESCRIPT.ION\n"
       "       not found: /DESCRIPT.ION\n"},
      {4,
       "    4  MISSPELT                                             0\n"
       "       C:files\\gmaes\\DESCRIPT.ION\n"
       "       not found beyond files/: no such directory on this host\n"},
      {6, "    6  " + std::string(45, 'N') +
              "       30\n"
              "       C:files\\games\\DESCRIPT.ION\n"
              "       found: files/games/descript.ion\n"},
      {7,
       "    7  WRAPS                                                9\n"
       "       C:files\\big\\DESCRIPT.ION\n"
       "       found: files/big/DESCRIPT.ION (65545 counted, kept as 9)\n"},
      {9,
       "    9  FIXED                                               30\n"
       "       C:" +
           dos_games +
           "\\DESCRIPT.ION\n"
           "       found: " +
           games + "/descript.ion\n"},
      {10,
       "   10  NOTFILE                                              0\n"
       "       C:files\\DESCRIPT.ION\n"
       "       not a file: files/DESCRIPT.ION\n"},
      {11,
       "   11  NUL                                                  0\n"
       "       C:files\\do<0x00>cs\\DESCRIPT.ION\n"
       "       not opened: the name holds a NUL byte\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ListLineBlock(output, row.number), row.block) << output;
  }
}

TEST_F(CheckRun, AgreesWithARunOnEveryCount) {
  RunResult check = RunKorvenalWith({"--check"}, dir_.path());
  RunResult run = RunKorvenalIn(dir_.path());
  ASSERT_EQ(run.exit_status, 0) << run.console;
  std::vector<RankedRow> ranked = RankingShown(check.standard_output);
  // Directories that count 0 are not ranked. Five lines are left: 1 and 5 with 12 each, 6 and 9
  // with 30 each, and 7 with the wrapped 9.
  EXPECT_EQ(ranked.size(), 5u) << check.standard_output;
  // The check shows the names in UTF-8, the report has them in code page 437.
  for (RankedRow& row : ranked) {
    // The three characters take nine bytes in UTF-8, hence substr(9), and stand for the three
    // bytes the report holds. The other ranked names are ASCII and the same in both encodings; a
    // new name beyond ASCII would need converting here too.
    if (row.name.rfind("∩╗┐", 0) == 0) row.name = "\xEF\xBB\xBF" + row.name.substr(9);
  }
  EXPECT_EQ(ReadWholeFile(dir_.At("TOP.ANS")), ReportOfRanking(ranked));
}

TEST(CheckExample, AgreesWithARunOnTheBundledExample) {
  TempDir dir;
  // The run writes its report next to the configuration, so the test works on a copy and leaves
  // the source tree unchanged. The contents of the examples directory land directly in the
  // temporary one, where the program looks for its configuration.
  std::filesystem::copy(std::string(KORVENAL_SOURCE_DIR) + "/examples", dir.path(),
                        std::filesystem::copy_options::recursive);
  RunResult check = RunKorvenalWith({"--check"}, dir.path());
  EXPECT_EQ(check.exit_status, 0);
  // Must come before the run, which creates this file. It also requires that the examples do not
  // include a finished report.
  EXPECT_FALSE(FileExists(dir.At("TOPDL.ANS")));
  RunResult run = RunKorvenalIn(dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.console;
  std::vector<RankedRow> ranked = RankingShown(check.standard_output);
  // Guards against two empty rankings agreeing with each other. A change to the example's list or
  // counters may change this number.
  EXPECT_EQ(ranked.size(), 10u) << check.standard_output;
  EXPECT_EQ(ReadWholeFile(dir.At("TOPDL.ANS")), ReportOfRanking(ranked));
}

// Written by a Linux editor: LF line ends. The configuration's first line,
// a comment, swallows both keys, so the list comes from the standard input,
// here a terminal: the check says so before it waits, and the end-of-file key
// ends the list.
TEST(CheckLineFeeds, WarnsOfLineFeedsAndOfTheTerminalBeforeItWaits) {
  TempDir dir;
  dir.Write("KORVENAL.CFG", "/ settings\nDIRFILE: areas.lst\nANSIFILE: top.ans\n");
  dir.Write("areas.lst", "DOCS C:files/docs x\nGAMES C:files/games x\n");
  int terminal, device;
  // The child gets the device end as its standard input and so sees a real terminal; the test
  // keeps the other end and types through it.
  ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
  // Two pipes keep the check's output apart from its console lines: the first is watched while the
  // program runs, to know when to type.
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(device, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {terminal, device, out[0], out[1], err[0], err[1]}) close(fd);
    // The child leaves with _exit so that it does not flush or clean up what it inherited from the
    // test process. Either code is nonzero and fails the status check at the end.
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(KORVENAL_BINARY, KORVENAL_BINARY, "--check", nullptr);
    _exit(127);
  }
  // The parent must give up its copies of the write ends, or its reads would never meet the end of
  // file after the child has exited.
  for (int fd : {device, out[1], err[1]}) close(fd);
  std::string output;
  bool asked = false;
  char chunk[4096];
  while (true) {
    // The ten seconds apply to each wait for more output, not to the whole run. When the child
    // closes its output, poll returns as well and the read of 0 bytes ends the loop.
    pollfd wait_for = {out[0], POLLIN, 0};
    if (poll(&wait_for, 1, 10000) <= 0) break;  // a hang fails below
    ssize_t got = read(out[0], chunk, sizeof chunk);
    if (got <= 0) break;
    output.append(chunk, static_cast<size_t>(got));
    // Searches all the output so far, as the words may be split between two reads. The flag makes
    // sure that the key is sent once.
    if (!asked && output.find("Type its lines") != std::string::npos) {
      asked = true;
      // Byte 4 is Ctrl-D, which the terminal turns into an end of file when no line has been
      // begun. As it is sent only once the prompt has arrived, a check that waited before printing
      // would get no key and the test would fail.
      ASSERT_EQ(write(terminal, "\x04", 1), 1);
    }
  }
  std::string console;
  for (ssize_t got; (got = read(err[0], chunk, sizeof chunk)) > 0;) {
    console.append(chunk, static_cast<size_t>(got));
  }
  if (!asked) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {terminal, out[0], err[0]}) close(fd);

  EXPECT_TRUE(asked) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The two warnings are the one about the terminal, shown with the list's heading, and the one
  // about the line feeds. The list ended before any line was typed, hence 0 lines.
  EXPECT_EQ(console, std::string(kExpectedBanner) +
                         "Checked 0 list lines, 2 warnings; no report written.\n");
  EXPECT_NE(output.find("Directory list from the standard input\n"
                        "Warning: the list is read from the terminal, as KORVENAL.CFG names none\n"
                        "  (DIRFILE:). Type its lines and end with the end-of-file key (Ctrl-D), "
                        "or stop\n  with Ctrl-C.\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("  KORVENAL.CFG, line 1: line feeds (LF) without carriage returns, so "
                        "the file\n    reads as one line and a comment or the first key swallows "
                        "the rest. Convert\n    it to CR LF line ends: unix2dos KORVENAL.CFG (or "
                        "sed -i 's/$/\\r/'\n    KORVENAL.CFG).\n"),
            std::string::npos)
      << output;
  EXPECT_FALSE(FileExists(dir.At("TOP.ANS")));
}

// Without a carriage return the whole file is one line: DOCS, its path up to the next blank, and
// the rest as text that is not used. So GAMES gets no line, and the count is the 4 of the first
// directory.
TEST(CheckLineFeeds, ListWithLineFeedsReadsAsOneLine) {
  KORVENAL_LINUX_ONLY();  // shows Linux's host names
  TempDir dir;
  dir.Write("KORVENAL.CFG", kConfig);
  dir.Write("areas.lst", "DOCS C:files/docs x\nGAMES C:files/games x\n");
  dir.Write("files/docs/DESCRIPT.ION", "@d4");
  RunResult run = RunKorvenalWith({"--check"}, dir.path());
  EXPECT_EQ(ListLineBlock(run.standard_output, 1),
            "    1  DOCS                                                 4\n"
            "       C:files\\docs\\DESCRIPT.ION\n"
            "       found: files/docs/DESCRIPT.ION\n");
  EXPECT_EQ(Section(run.standard_output, "Warnings:"),
            "Warnings:\n"
            "  areas.lst, line 1: line feeds (LF) without carriage returns, so the list reads\n"
            "    as one line: one directory. Convert it to CR LF line ends: unix2dos\n"
            "    areas.lst (or sed -i 's/$/\\r/' areas.lst).\n");
  EXPECT_EQ(run.console,
            std::string(kExpectedBanner) + "Checked 1 list line, 1 warning; no report written.\n");
}

// A tab and a byte order mark from an editor: the list named cannot be found,
// and the check has said why before it ends as the run does.
TEST(CheckConfiguration, WarnsOfItsLinesBeforeTheListIsOpened) {
  TempDir dir;
  dir.Write("KORVENAL.CFG", "\xEF\xBB\xBF/ settings\r\nDIRFILE:\tareas.lst\r\n");
  dir.Write("areas.lst", "DOCS C:docs x\r\n");
  RunResult check = RunKorvenalWith({"--check"}, dir.path());
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(check.console, std::string(kExpectedBanner) + "Error: \tAREAS.LST not found!\n");
  EXPECT_EQ(run.console, check.console);
  // Windows refuses the tab in a name as a path it cannot find.
  const std::string list_not_found = HostUnderTest() == ProgramHost::kWindows
                                         ? "path not found: <TAB>AREAS.LST"
                                         : "not found: <TAB>AREAS.LST";
  EXPECT_EQ(Section(check.standard_output, "Configuration"),
            "Configuration KORVENAL.CFG\n"
            "  DIRFILE: <TAB>AREAS.LST (line 2): " +
                list_not_found +
                "\n"
                "  ANSIFILE: not set, so the report would go to the standard output\n");
  // The byte order mark also makes the comment a line without a key.
  EXPECT_EQ(Section(check.standard_output, "Warnings:"),
            "Warnings:\n"
            "  KORVENAL.CFG, line 1: a UTF-8 byte order mark (∩╗┐) at the start, read as part\n"
            "    of the first line. Save the file without it, as plain text.\n"
            "  KORVENAL.CFG, line 1: no key, so the line sets nothing. A comment starts with\n"
            "    /; the keys are DIRFILE: and ANSIFILE:.\n"
            "  KORVENAL.CFG, line 2: a tab inside the line; a value keeps it as part of the\n"
            "    name. Use blanks instead.\n");
}

// A list name that the run never opens, as the configuration's line shows
// it, however the directory it would name looks.
TEST(CheckConfiguration, SaysWhenTheListsNameIsNeverOpened) {
  struct Row {
    const char* label;
    std::string value;
    std::string dir_file_line;
  };
  // Longer than the 79 characters a name holds, so the check shows the first 79. Capital letters
  // keep the name the same when the value is put in upper case.
  const std::string long_name(90, 'L');
  const Row rows[] = {
      {"longer than a name holds", long_name,
       "  DIRFILE:\n    " + std::string(79, 'L') +
           "\n    (line 1): not opened, the value is longer than the 79 characters a name\n"
           "    holds\n"},
      {"a NUL byte", std::string("areas.lst\0x", 11),
       "  DIRFILE: AREAS.LST<0x00>X (line 1): not opened: the name holds a NUL byte\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", "DIRFILE: " + row.value + "\r\n");
    // What the name would be, cut short at the capacity or at the NUL.
    dir.Write("areas.lst", "DOCS C:docs x\r\n");
    dir.Write(std::string(79, 'L'), "DOCS C:docs x\r\n");
    RunResult check = RunKorvenalWith({"--check"}, dir.path());
    // Files with the shortened names are there, so a program that cut the value and opened the
    // result would find a list and end with 0. Status 1 shows that it did not.
    EXPECT_EQ(check.exit_status, 1) << row.label;
    EXPECT_EQ(Section(check.standard_output, "Configuration"),
              "Configuration KORVENAL.CFG\n" + row.dir_file_line +
                  "  ANSIFILE: not set, so the report would go to the standard output\n")
        << row.label;
  }
}

// Whatever ends a run ends the check the same way, with the same console
// line and exit status, and the check leaves the tree as it was.
TEST(CheckEnding, EndsAsARunWouldAndTouchesNothing) {
  struct Row {
    const char* label;
    std::map<std::string, std::string> files;  // "/" at the end: a directory
    std::string console_end;
    int exit_status;
  };
  const std::string list = "DOCS C:docs x\r\n";
  const Row rows[] = {
      {"no configuration", {}, "Error: KORVENAL.CFG not found!\n", 1},
      {"no list", {{"KORVENAL.CFG", kConfig}}, "Error: AREAS.LST not found!\n", 1},
      {"report in a missing directory",
       {{"KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: nodir\\top.ans\r\n"},
        {"areas.lst", list}},
       "Error: Bad filename: NODIR\\TOP.ANS\n",
       1},
      {"report is a directory",
       {{"KORVENAL.CFG", kConfig}, {"areas.lst", list}, {"top.ans/", ""}},
       "Error: Bad filename: TOP.ANS\n",
       1},
      {"report name longer than a name holds",
       {{"KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: " + std::string(90, 'r') + "\r\n"},
        {"areas.lst", list}},
       "Error: Bad filename: " + std::string(79, 'R') + "\n",
       1},
      {"report named like the list",
       {{"KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: AREAS.LST\r\n"}, {"areas.lst", list}},
       "Error: Bad filename: AREAS.LST\n",
       1},
      {"report replaced",
       {{"KORVENAL.CFG", kConfig}, {"areas.lst", list}, {"top.ans", kOldReport}},
       "",
       0},
      {"report on the standard output",
       {{"KORVENAL.CFG", "DIRFILE: areas.lst\r\n"}, {"areas.lst", list}},
       "",
       0},
  };
  for (const Row& row : rows) {
    TempDir dir;
    for (const auto& [name, content] : row.files) {
      if (name.back() == '/') {
        dir.MakeDir(name);
      } else {
        dir.Write(name, content);
      }
    }
    dir.Write("docs/DESCRIPT.ION", "@d1");
    const std::string before = TreeListing(dir.path());
    RunResult check = RunKorvenalWith({"--check"}, dir.path());
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label;
    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(check.exit_status, row.exit_status) << row.label;
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label;
    if (row.exit_status != 0) {
      EXPECT_EQ(check.console, std::string(kExpectedBanner) + row.console_end) << row.label;
      EXPECT_EQ(run.console, check.console) << row.label;
    } else {
      EXPECT_EQ(check.console, std::string(kExpectedBanner) +
                                   "Checked 1 list line, 0 warnings; no report written.\n")
          << row.label;
    }
  }
}

TEST(CheckDrive, ShowsTheFilesBelowTheMappedDirectory) {
  KORVENAL_LINUX_ONLY();  // shows Linux's host names
  TempDir dir;
  // The program starts in work, but list, report and counters are all named by absolute DOS paths
  // on C:, so they are reached only through the mapping to srv.
  dir.Write("work/KORVENAL.CFG", "DIRFILE: C:\\BBS\\AREAS.LST\r\nANSIFILE: C:\\BBS\\TOP.ANS\r\n");
  dir.Write("srv/bbs/areas.lst", "DOCS C:\\FILES\\DOCS x\r\n");
  dir.Write("srv/files/docs/descript.ion", "@d3");
  // The drive letter is given in lower case and must still map the C: of the configuration and of
  // the list.
  RunResult run = RunKorvenalWith({"--drive", "c=" + dir.At("srv"), "--check"}, dir.At("work"));
  EXPECT_EQ(run.exit_status, 0) << run.console;
  // Where the lines fold depends on the temporary directory's name.
  EXPECT_EQ(Unfolded(Section(run.standard_output, "Configuration")),
            "Configuration KORVENAL.CFG\n"
            "  DIRFILE: C:\\BBS\\AREAS.LST (line 1) is " +
                dir.At("srv/bbs/areas.lst") +
                "\n"
                "  ANSIFILE: C:\\BBS\\TOP.ANS (line 2) is " +
                dir.At("srv/bbs/TOP.ANS") + "\n");
  EXPECT_EQ(ListLineBlock(run.standard_output, 1),
            "    1  DOCS                                                 3\n"
            "       C:\\FILES\\DOCS\\DESCRIPT.ION\n"
            "       found: " +
                dir.At("srv/files/docs/descript.ion") + "\n");
  EXPECT_FALSE(FileExists(dir.At("srv/bbs/TOP.ANS")));
}

// A sysop's deep tree: each host path stays on the line of the words that
// say what it is, however long, and what follows it folds.
TEST(CheckDeepTree, KeepsEachHostPathBehindItsLabel) {
  KORVENAL_LINUX_ONLY();  // shows Linux's host names
  // 64 characters, so "       found: " with the path and "/found/descript.ion" comes to 14 + 64 +
  // 19 = 97 columns, past the 80 at which text folds. With "/areas.lst" the DIRFILE value has 74
  // characters; it must stay within the 79 a name holds, or the list would not be opened.
  const std::string deep = "files/members/uploads/by-year/2026/december/second-half/verified";
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: " + deep + "/areas.lst\r\nANSIFILE: top.ans\r\n");
  dir.Write(deep + "/areas.lst", "FOUND C:" + deep + "/found x\r\nMISSING C:" + deep +
                                     "/missing x\r\n" + "WRAPS C:" + deep + "/wraps x\r\n");
  dir.Write(deep + "/found/descript.ion", "@d3");
  // The directory exists but has no counter file, so the check names the path it looked for
  // instead of saying that there is no such directory. With no file to take a spelling from, the
  // name stays in capitals.
  dir.MakeDir(deep + "/missing");
  // 65535 + 2 = 65537, which is kept as 1. The wrap is here to put words after a long path, which
  // must then fold onto the next line.
  dir.Write(deep + "/wraps/descript.ion", "@d65535 @d2");
  RunResult run = RunKorvenalWith({"--check"}, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.console;
  std::string output = run.standard_output;
  // The line feeds on both sides of the text prove that the path stays unbroken on its heading's
  // line.
  EXPECT_NE(output.find("\nDirectory list " + deep + "/areas.lst\n"), std::string::npos) << output;
  std::string upper_deep = deep;
  // The configuration's value is shown in capitals but keeps its forward slashes, unlike the
  // list's paths below. The cast is needed because toupper is undefined for negative char values.
  for (char& c : upper_deep) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(
      output.find("\n  DIRFILE: " + upper_deep + "/AREAS.LST (line 1) is " + deep + "/areas.lst\n"),
      std::string::npos)
      << output;
  std::string dos_deep = deep;
  for (char& c : dos_deep) c = c == '/' ? '\\' : c;
  EXPECT_EQ(ListLineBlock(output, 1),
            "    1  FOUND                                                3\n"
            "       C:" +
                dos_deep +
                "\\found\\DESCRIPT.ION\n"
                "       found: " +
                deep + "/found/descript.ion\n");
  EXPECT_EQ(ListLineBlock(output, 2),
            "    2  MISSING                                              0\n"
            "       C:" +
                dos_deep +
                "\\missing\\DESCRIPT.ION\n"
                "       not found: " +
                deep + "/missing/DESCRIPT.ION\n");
  // The words after the path fold onto a line of their own.
  EXPECT_NE(output.find("       found: " + deep +
                        "/wraps/descript.ion\n"
                        "       (65537 counted, kept as 1)\n"),
            std::string::npos)
      << output;
}

}  // namespace

// Each view's line where the configuration has one, after the report's, in
// the order the views are written: the name as a run would write it, an
// empty value that names none, a value too long and a directory missing;
// a view no line asks for shows nothing. The check ends as the run does,
// at the first view that cannot be created.
TEST(CheckConfiguration, ShowsEachViewsLineAndWhereItLeads) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  dir.Write("KORVENAL.CFG",
            "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\njsonfile: nodir\\top.jsn\r\n"
            "TEXTFILE: top.txt\r\nHTMLFILE: \r\nUTF8FILE: " +
                std::string(90, 'u') + "\r\n");
  dir.Write("areas.lst", "DOCS C:docs x\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d3");
  const std::string before = TreeListing(dir.path());
  RunResult check = RunKorvenalWith({"--check"}, dir.path());
  // The run stops at the first view it cannot create, after the report and
  // the text view; the check says so, having written nothing.
  const std::string stop = "Error: Bad filename: " + std::string(79, 'U') + "\n";
  EXPECT_EQ(check.exit_status, 1) << check.console;
  EXPECT_EQ(check.console, kExpectedBanner + stop);
  EXPECT_EQ(TreeListing(dir.path()), before);
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.console,
            kExpectedBanner + std::string("TOP.ANS created.\nTOP.TXT created.\n") + stop);
  EXPECT_EQ(Section(check.standard_output, "Configuration"),
            "Configuration KORVENAL.CFG\n"
            "  DIRFILE: AREAS.LST (line 1) is areas.lst\n"
            "  ANSIFILE: TOP.ANS (line 2) is TOP.ANS\n"
            "  TEXTFILE: TOP.TXT (line 4) is TOP.TXT\n"
            "  UTF8FILE:\n"
            "    " +
                std::string(79, 'U') +
                "\n"
                "    (line 6): not written, the value is longer than the 79 characters a name\n"
                "    holds\n"
                "  HTMLFILE: empty (line 5), so this view is not written\n"
                "  JSONFILE: NODIR\\TOP.JSN (line 3): not found beyond the current directory: no\n"
                "    such directory on this host\n");
}

// A view the run could not create ends the check with the run's line, in
// the order the run writes them; views it can create leave the check's
// closing line as it was.
TEST(CheckConfiguration, EndsAsTheRunAtTheFirstViewItCouldNotCreate) {
  struct Case {
    const char* label;
    std::string views;
    int exit_status;
    std::string check_line;
  };
  const Case cases[] = {
      {"views that can be created", "TEXTFILE: top.txt\r\nJSONFILE: top.jsn\r\n", 0,
       "Checked 1 list line, 0 warnings; no report written.\n"},
      {"a view in a directory that is not there",
       "TEXTFILE: top.txt\r\nHTMLFILE: nodir\\top.htm\r\nJSONFILE: nodir\\top.jsn\r\n", 1,
       "Error: Bad filename: NODIR\\TOP.HTM\n"},
      {"a view naming the list", "UTF8FILE: areas.lst\r\n", 1, "Error: Bad filename: AREAS.LST\n"},
      // Before the view that cannot be created: the run refuses a shared
      // file before it writes the report.
      {"a view naming the report's file", "TEXTFILE: nodir\\top.txt\r\nJSONFILE: TOP.ANS\r\n", 1,
       "Error: JSONFILE: TOP.ANS names the file of ANSIFILE:\n"},
  };
  for (const Case& row : cases) {
    TempDir dir;
    dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n" + row.views);
    dir.Write("areas.lst", "DOCS C:docs x\r\n");
    dir.Write("docs/DESCRIPT.ION", "@d3");
    const std::string before = TreeListing(dir.path());
    RunResult check = RunKorvenalWith({"--check"}, dir.path());
    EXPECT_EQ(check.exit_status, row.exit_status) << row.label << ": " << check.console;
    EXPECT_EQ(check.console, kExpectedBanner + row.check_line) << row.label;
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label;
    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label;
    if (row.exit_status != 0) {
      EXPECT_EQ(run.console.substr(run.console.size() - row.check_line.size()), row.check_line)
          << row.label;
    }
  }
}

// After the report's way of being written, each named view's, in the order a
// run writes them: replaced whole, written in place (and why), or refused
// (and why); the check then ends where the run would. A view the
// configuration empties shows no line.
TEST(CheckConfiguration, ShowsTheWayEachViewIsWritten) {
  KORVENAL_LINUX_ONLY();  // hard links, a directory in the way, prlimit
  struct Case {
    const char* label;
    std::vector<std::string> in_front;  // prlimit's options, if any
    int exit_status;
    std::string ways;     // the check's last lines, from the report's
    std::string created;  // the run's lines of the files it wrote
    std::string console_end;
    std::string standard_output_end;
  };
  const std::string whole = "replaced whole: a new file is written beside it and renamed over it.";
  const std::string linked =
      "written in place: it has more than one hard link, and a new file renamed over it would "
      "leave the other names with the old view.";
  const Case cases[] = {
      {"each way, up to the view refused",
       {},
       1,
       "Report TOP.ANS: " + whole + "\nText view TOP.TXT: " + whole +
           "\nUTF-8 view MENU.UTF: " + linked +
           "\nHTML view TOP.HTM: refused, not written: access denied."
           "\nJSON view NUL: written in place: a device.\n",
       "TOP.ANS created.\nTOP.TXT created.\nMENU.UTF created.\n",
       "Error: Bad filename: TOP.HTM\n",
       ""},
      // The screen in place takes more than a block, the new files are whole
      // and need no room: the stop is the one of a run, at the reserve.
      {"the view written in place does not fit the file size limit",
       {"--fsize=1024"},
       101,
       "Report TOP.ANS: " + whole + "\nText view TOP.TXT: " + whole +
           "\nUTF-8 view MENU.UTF: not written: to be written in place, its ",
       "TOP.ANS created.\nTOP.TXT created.\n",
       "",
       "Runtime error 101 at WriteView/reserve.\r\n"},
  };
  for (const Case& row : cases) {
    TempDir dir;
    bool limited = !row.in_front.empty();
    dir.Write("KORVENAL.CFG",
              "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\nTEXTFILE: top.txt\r\n"
              "UTF8FILE: menu.utf\r\njsonfile: NUL\r\n" +
                  std::string(limited ? "HTMLFILE:\r\n" : "HTMLFILE: top.htm\r\n"));
    dir.Write("areas.lst", "DOCS C:docs x\r\n");
    dir.Write("docs/DESCRIPT.ION", "@d3");
    dir.Write("top.utf", "the old screen\r\n");
    ASSERT_EQ(link(dir.At("top.utf").c_str(), dir.At("menu.utf").c_str()), 0);
    dir.MakeDir("top.htm");
    const std::string before = TreeListing(dir.path());
    std::vector<std::string> limited_check = KorvenalCommandAfter(row.in_front);
    limited_check.push_back("--check");
    RunResult check = limited ? RunProgram("/usr/bin/prlimit", limited_check, dir.path())
                              : RunKorvenalWith({"--check"}, dir.path());
    EXPECT_EQ(check.exit_status, row.exit_status) << row.label << ": " << check.console;
    EXPECT_EQ(check.console, kExpectedBanner + row.console_end) << row.label;
    std::string output = Unfolded(check.standard_output);
    size_t report_at = output.find("\nReport TOP.ANS: ");
    ASSERT_NE(report_at, std::string::npos) << row.label << ": " << output;
    std::string ways = output.substr(report_at + 1);
    EXPECT_EQ(ways.substr(0, row.ways.size()), row.ways) << row.label;
    if (row.standard_output_end.empty()) {
      EXPECT_EQ(ways, row.ways) << row.label;
    } else {
      EXPECT_EQ(ways.substr(ways.size() - row.standard_output_end.size()), row.standard_output_end)
          << row.label;
    }
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label;
    // The run ends as the check said, the views before it written.
    RunResult run =
        limited ? RunProgram("/usr/bin/prlimit", KorvenalCommandAfter(row.in_front), dir.path())
                : RunKorvenalIn(dir.path());
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label << ": " << run.console;
    EXPECT_EQ(run.console, kExpectedBanner + row.created + row.console_end) << row.label;
    EXPECT_EQ(run.standard_output, row.standard_output_end) << row.label;
    // Written in place through its other name, or not at all.
    std::string utf8 = ReadWholeFile(dir.At("top.utf"));
    EXPECT_EQ(utf8 == "the old screen\r\n", limited) << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("menu.utf")), utf8) << row.label;
  }
}
