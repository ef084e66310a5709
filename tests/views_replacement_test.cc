// SPDX-License-Identifier: MIT
// Runs of the built program in which the views of the ranking meet the
// report's rules: each view file is looked up, refused and replaced whole as
// the report is, one after another after the report, and the first that
// fails ends the run there, with the files before it written and those
// after it as they were.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/check_output.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/view_trees.h"

namespace {

// The report first, then the views in the order they are written.
constexpr int kFiles = 5;
const char* const kFileNames[kFiles] = {"TOP.ANS", "TOP.TXT", "TOP.UTF", "TOP.HTM", "TOP.JSN"};
const char* const kKeys[kFiles] = {"ANSIFILE", "TEXTFILE", "UTF8FILE", "HTMLFILE", "JSONFILE"};

std::string OldContent(int file) { return std::string("old ") + kFileNames[file] + "\r\n"; }

// Every file in out/, each by the configuration's line for it unless the
// case gives another value.
std::string Config(int file_with_other_value, const std::string& other_value) {
  std::string config = "DIRFILE: AREAS.LST\r\n";
  for (int file = 0; file < kFiles; ++file) {
    std::string value =
        file == file_with_other_value ? other_value : std::string("out\\") + kFileNames[file];
    config += std::string(kKeys[file]) + ": " + value + "\r\n";
  }
  return config;
}

void WriteTree(const TempDir& dir, const std::string& config) {
  dir.Write("KORVENAL.CFG", config);
  dir.Write("AREAS.LST", "DOCS C:docs Manuals\r\nGAMES C:games Games\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("games/DESCRIPT.ION", "@d30");
  for (int file = 0; file < kFiles; ++file) {
    dir.Write(std::string("out/") + kFileNames[file], OldContent(file));
  }
}

// What a run of the same tree writes when nothing fails.
std::vector<std::string> FilesOfAWholeRun() {
  TempDir dir;
  WriteTree(dir, Config(-1, ""));
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.console;
  std::vector<std::string> files;
  for (int file = 0; file < kFiles; ++file) {
    files.push_back(WithoutTime(ReadWholeFile(dir.At(std::string("out/") + kFileNames[file]))));
  }
  return files;
}

std::string CreatedLines(int files) {
  std::string lines;
  for (int file = 0; file < files; ++file) {
    lines += std::string("OUT\\") + kFileNames[file] + " created.\n";
  }
  return lines;
}

struct Case {
  const char* label;
  int failing;        // the file the run ends at; kFiles when none
  std::string value;  // that file's configuration value
  void (*prepare)(const TempDir& dir);
  std::vector<std::string> in_front;  // prlimit's options, if any
  int exit_status;
  std::string last_console_line;  // after the lines of the files created
  std::string standard_output;
};

void Nothing(const TempDir&) {}
void HtmlIsADirectory(const TempDir& dir) {
  std::filesystem::remove(dir.At("out/TOP.HTM"));
  dir.MakeDir("out/TOP.HTM");
}
void HtmlHasASecondLink(const TempDir& dir) {
  ASSERT_EQ(link(dir.At("out/TOP.HTM").c_str(), dir.At("out/MENU.HTM").c_str()), 0);
}

// out/ on a small disk of its own holding the old files, with one block
// left: enough for each new file of a block to replace its old one, not for
// the page's two. Leaves out/ as it was where no disk can be mounted (not
// root), and says so.
bool disk_mounted = false;
void FullDiskButOneBlock(const TempDir& dir) {
  disk_mounted = mount("tmpfs", dir.At("out").c_str(), "tmpfs", 0, "size=64k") == 0;
  if (!disk_mounted) {
    std::printf("  no disk could be mounted: the full disk is not tried\n");
    return;
  }
  for (int file = 0; file < kFiles; ++file) {
    dir.Write(std::string("out/") + kFileNames[file], OldContent(file));
  }
  int filler = open(dir.At("out/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  char block[4096] = {};
  off_t size = 0;
  for (ssize_t put; (put = write(filler, block, sizeof block)) > 0;) size += put;
  ASSERT_EQ(ftruncate(filler, size - static_cast<off_t>(sizeof block)), 0);
  fsync(filler);
  close(filler);
}

TEST(ViewsReplacement, TheFirstViewThatFailsEndsTheRunAndLeavesTheRestAsTheyWere) {
  const std::vector<std::string> whole = FilesOfAWholeRun();
  const std::string too_long(90, 'X');
  // 4096 bytes hold the report and the screens, not the HTML page.
  const int kLimitBelowThePage = 4096;
  ASSERT_GT(whole[3].size(), 4096u);
  ASSERT_LT(whole[2].size(), 4096u);
  const std::vector<Case> cases = {
      {"every view written", kFiles, "", Nothing, {}, 0, "", ""},
      {"the UTF-8 view's directory is not there",
       2,
       "nosuch\\TOP.UTF",
       Nothing,
       {},
       1,
       "Error: Bad filename: NOSUCH\\TOP.UTF\n",
       ""},
      {"the HTML view names the list",
       3,
       "AREAS.LST",
       Nothing,
       {},
       1,
       "Error: Bad filename: AREAS.LST\n",
       ""},
      {"the text view names the configuration",
       1,
       "korvenal.cfg",
       Nothing,
       {},
       1,
       "Error: Bad filename: KORVENAL.CFG\n",
       ""},
      {"the JSON view's value is longer than a name holds",
       4,
       too_long,
       Nothing,
       {},
       1,
       "Error: Bad filename: " + too_long.substr(0, 79) + "\n",
       ""},
      {"the HTML view is a directory",
       3,
       "out\\TOP.HTM",
       HtmlIsADirectory,
       {},
       1,
       "Error: Bad filename: OUT\\TOP.HTM\n",
       ""},
      {"the file size limit stops the page's new file",
       3,
       "out\\TOP.HTM",
       Nothing,
       {"--fsize=" + std::to_string(kLimitBelowThePage)},
       101,
       "",
       "Runtime error 101 at WriteView/write.\r\n"},
      {"the page written in place does not fit the limit",
       3,
       "out\\TOP.HTM",
       HtmlHasASecondLink,
       {"--fsize=" + std::to_string(kLimitBelowThePage)},
       101,
       "",
       "Runtime error 101 at WriteView/reserve.\r\n"},
      {"the disk is full at the page",
       3,
       "out\\TOP.HTM",
       FullDiskButOneBlock,
       {},
       101,
       "",
       "Runtime error 101 at WriteView/write.\r\n"},
  };
  for (const Case& row : cases) {
    if (!row.in_front.empty() && HostUnderTest() == ProgramHost::kWindows) continue;  // no limits
    TempDir dir;
    WriteTree(dir, Config(row.failing, row.value));
    disk_mounted = false;
    if (row.prepare == FullDiskButOneBlock && HostUnderTest() == ProgramHost::kWindows) continue;
    row.prepare(dir);
    if (row.prepare == FullDiskButOneBlock && !disk_mounted) continue;
    const std::string list = ReadWholeFile(dir.At("AREAS.LST"));
    const std::string config = ReadWholeFile(dir.At("KORVENAL.CFG"));
    std::set<std::string> entries_before;
    for (const std::string& name : EntriesOf(dir.At("out"))) entries_before.insert(name);
    RunResult run =
        row.in_front.empty()
            ? RunKorvenalIn(dir.path())
            : RunProgram("/usr/bin/prlimit", KorvenalCommandAfter(row.in_front), dir.path());
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label << ": " << run.console;
    EXPECT_EQ(run.console, kExpectedBanner + CreatedLines(row.failing) + row.last_console_line)
        << row.label;
    EXPECT_EQ(run.standard_output, row.standard_output) << row.label;
    for (int file = 0; file < kFiles; ++file) {
      std::string path = dir.At(std::string("out/") + kFileNames[file]);
      if (file == 3 && row.prepare == HtmlIsADirectory) {
        EXPECT_TRUE(std::filesystem::is_directory(path)) << row.label;
      } else if (file < row.failing) {
        EXPECT_EQ(WithoutTime(ReadWholeFile(path)), whole[static_cast<size_t>(file)])
            << row.label << ": " << kFileNames[file];
      } else {
        EXPECT_EQ(ReadWholeFile(path), OldContent(file)) << row.label << ": " << kFileNames[file];
      }
    }
    if (row.prepare == HtmlHasASecondLink) {
      EXPECT_EQ(ReadWholeFile(dir.At("out/MENU.HTM")), OldContent(3)) << row.label;
    }
    EXPECT_EQ(ReadWholeFile(dir.At("AREAS.LST")), list) << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("KORVENAL.CFG")), config) << row.label;
    // Nothing left behind: no new file of a replacement, no view elsewhere.
    std::set<std::string> entries_after;
    for (const std::string& name : EntriesOf(dir.At("out"))) entries_after.insert(name);
    EXPECT_EQ(entries_after, entries_before) << row.label;
    std::set<std::string> top;
    for (const std::string& name : EntriesOf(dir.path())) top.insert(name);
    EXPECT_EQ(top, (std::set<std::string>{"AREAS.LST", "KORVENAL.CFG", "docs", "games", "out"}))
        << row.label;
    if (disk_mounted) umount(dir.At("out").c_str());
  }
}

}  // namespace

namespace {

void ViewsLinkedToOtherFiles(const TempDir& dir) {
  ASSERT_EQ(link(dir.At("out/TOP.ANS").c_str(), dir.At("out/MENU.ANS").c_str()), 0);
  ASSERT_EQ(symlink("TOP.TXT", dir.At("out/SCREEN.TXT").c_str()), 0);
  dir.MakeDir("out/sub");
}

struct SharingCase {
  const char* label;
  std::vector<std::pair<int, std::string>> values;  // by file, in place of out\NAME
  std::string error;                                // the console's last line; none when written
  std::string warned;                               // the check's warning: the lines it names
};

// A view that names the report's file or an earlier view's, by another
// spelling, a link or as the same new file, would replace it with itself:
// the run refuses it before it writes anything, and so does the check.
// Views that write to one device are written.
TEST(ViewsReplacement, AViewNamingTheFileOfAnotherIsRefusedBeforeAnythingIsWritten) {
  KORVENAL_LINUX_ONLY();  // links and the POSIX spellings of a path
  const std::vector<SharingCase> cases = {
      {"the text view names the report by another spelling",
       {{1, "out/top.ans"}},
       "Error: TEXTFILE: OUT/TOP.ANS names the file of ANSIFILE:",
       "line 3 (as line 2)"},
      {"the UTF-8 view names a hard link of the report",
       {{2, "out\\MENU.ANS"}},
       "Error: UTF8FILE: OUT\\MENU.ANS names the file of ANSIFILE:",
       "line 4 (as line 2)"},
      {"the HTML view names a symbolic link to the text view",
       {{3, "out\\SCREEN.TXT"}},
       "Error: HTMLFILE: OUT\\SCREEN.TXT names the file of TEXTFILE:",
       "line 5 (as line 3)"},
      {"the HTML and JSON views name one new file",
       {{3, "out\\new.x"}, {4, "OUT\\NEW.X"}},
       "Error: JSONFILE: OUT\\NEW.X names the file of HTMLFILE:",
       "line 6 (as line 5)"},
      {"the HTML and JSON views name one new file, once through another directory",
       {{3, "out\\new.x"}, {4, "OUT\\SUB\\..\\NEW.X"}},
       "Error: JSONFILE: OUT\\SUB\\..\\NEW.X names the file of HTMLFILE:",
       "line 6 (as line 5)"},
      {"two views name the report: the first is refused",
       {{2, "out\\TOP.ANS"}, {4, "out\\TOP.ANS"}},
       "Error: UTF8FILE: OUT\\TOP.ANS names the file of ANSIFILE:",
       "lines 4 (as line 2) and 6 (as line 2)"},
      {"two views written to the null device", {{1, "NUL"}, {4, "NUL"}}, "", ""},
  };
  for (const SharingCase& row : cases) {
    std::string config = "DIRFILE: AREAS.LST\r\n";
    for (int file = 0; file < kFiles; ++file) {
      std::string value = std::string("out\\") + kFileNames[file];
      for (const auto& [which, other] : row.values) {
        if (which == file) value = other;
      }
      config += std::string(kKeys[file]) + ": " + value + "\r\n";
    }
    TempDir dir;
    WriteTree(dir, config);
    ViewsLinkedToOtherFiles(dir);
    const std::string before = TreeListing(dir.path());
    RunResult check = RunKorvenalWith({"--check"}, dir.path());
    RunResult run = RunKorvenalIn(dir.path());
    if (!row.error.empty()) {
      EXPECT_EQ(run.exit_status, 1) << row.label << ": " << run.console;
      EXPECT_EQ(run.console, kExpectedBanner + row.error + "\n") << row.label;
      EXPECT_EQ(check.exit_status, 1) << row.label << ": " << check.console;
      EXPECT_EQ(check.console, kExpectedBanner + row.error + "\n") << row.label;
      EXPECT_NE(Unfolded(check.standard_output)
                    .find("  KORVENAL.CFG, " + row.warned +
                          ": the view's name leads to the file of the report or of a view "
                          "written before it (the line in brackets), so a run refuses it and "
                          "writes nothing. Give each view a file of its own.\n"),
                std::string::npos)
          << row.label << ": " << check.standard_output;
      EXPECT_EQ(run.standard_output, "") << row.label;
      // Nothing written, nothing left behind.
      EXPECT_EQ(TreeListing(dir.path()), before) << row.label;
      for (int file = 0; file < kFiles; ++file) {
        EXPECT_EQ(ReadWholeFile(dir.At(std::string("out/") + kFileNames[file])), OldContent(file))
            << row.label << ": " << kFileNames[file];
      }
      continue;
    }
    EXPECT_EQ(check.exit_status, 0) << row.label << ": " << check.console;
    EXPECT_EQ(check.standard_output.find("the view's name leads to"), std::string::npos)
        << row.label;
    EXPECT_EQ(run.exit_status, 0) << row.label << ": " << run.console;
    std::string created = "OUT\\TOP.ANS created.\n";
    for (int file = 1; file < kFiles; ++file) {
      bool on_device = false;
      for (const auto& [which, other] : row.values) on_device = on_device || which == file;
      created += (on_device ? std::string("NUL") : std::string("OUT\\") + kFileNames[file]) +
                 " created.\n";
      std::string written = ReadWholeFile(dir.At(std::string("out/") + kFileNames[file]));
      if (on_device) {
        EXPECT_EQ(written, OldContent(file)) << row.label << ": " << kFileNames[file];
      } else {
        EXPECT_NE(written, OldContent(file)) << row.label << ": " << kFileNames[file];
      }
    }
    EXPECT_EQ(run.console, kExpectedBanner + created) << row.label;
    std::set<std::string> entries;
    for (const std::string& name : EntriesOf(dir.At("out"))) entries.insert(name);
    // The tree's own files, the empty sub/ among them, and nothing new.
    EXPECT_EQ(entries, (std::set<std::string>{"TOP.ANS", "TOP.TXT", "TOP.UTF", "TOP.HTM", "TOP.JSN",
                                              "MENU.ANS", "SCREEN.TXT", "sub"}))
        << row.label;
  }
}

}  // namespace

namespace {

constexpr char kSecret[] = "root's own, mode 0600\n";

// The text view goes into pub/, world-writable with the sticky bit as /tmp
// is, where another user has planted a link to pub/../secret; the report
// and the UTF-8 view go into out/.
void WritePlantedTree(const TempDir& dir, const char* planted) {
  chmod(dir.path().c_str(), 0755);
  dir.Write("KORVENAL.CFG",
            "DIRFILE: AREAS.LST\r\nANSIFILE: out\\TOP.ANS\r\nTEXTFILE: C:pub\\TOP.TXT\r\n"
            "UTF8FILE: out\\TOP.UTF\r\n");
  dir.Write("AREAS.LST", "DOCS C:docs Manuals\r\nGAMES C:games Games\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("games/DESCRIPT.ION", "@d30");
  dir.Write("out/TOP.ANS", OldContent(0));
  dir.Write("out/TOP.UTF", OldContent(2));
  std::string pub = dir.MakeDir("pub");
  chmod(pub.c_str(), 01777);
  dir.Write("secret", kSecret);
  chmod(dir.At("secret").c_str(), 0600);
  std::string at = dir.At(std::string("pub/") + planted);
  ASSERT_EQ(symlink("../secret", at.c_str()), 0);
  ASSERT_EQ(lchown(at.c_str(), kOtherUser, kOtherUser), 0);
}

// A view's name planted by another user in a sticky directory is refused as
// the report's is: the run ends at that view, the report written, the views
// after it as they were, the link and its target untouched. Spelled
// otherwise, the planted name is no candidate: the view is created beside it.
TEST(ViewsReplacement, AViewsNamePlantedInAStickyDirectoryIsNeitherFollowedNorReplaced) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "planting names of other users takes root";
  const std::vector<std::string> whole = FilesOfAWholeRun();
  struct Row {
    const char* label;
    const char* planted;
    std::string console;  // after the banner
  };
  const Row rows[] = {
      {"the view's own name planted", "TOP.TXT",
       "OUT\\TOP.ANS created.\nError: Bad filename: C:PUB\\TOP.TXT\n"},
      {"the name planted in another spelling", "top.txt",
       "OUT\\TOP.ANS created.\nC:PUB\\TOP.TXT created.\nOUT\\TOP.UTF created.\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WritePlantedTree(dir, row.planted);
    RunResult run = RunKorvenalIn(dir.path());
    bool refused = std::string(row.planted) == "TOP.TXT";
    EXPECT_EQ(run.exit_status, refused ? 1 : 0) << row.label;
    EXPECT_EQ(run.console, kExpectedBanner + row.console) << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("secret")), kSecret) << row.label;
    std::string link = dir.At(std::string("pub/") + row.planted);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << row.label << ": the link is kept";
    EXPECT_EQ(WithoutTime(ReadWholeFile(dir.At("out/TOP.ANS"))), whole[0]) << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.UTF")), refused ? OldContent(2) : whole[2])
        << row.label;
    std::set<std::string> in_pub;
    for (const std::string& name : EntriesOf(dir.At("pub"))) in_pub.insert(name);
    if (refused) {
      EXPECT_EQ(in_pub, std::set<std::string>{"TOP.TXT"}) << row.label;
    } else {
      EXPECT_EQ(in_pub, (std::set<std::string>{"TOP.TXT", "top.txt"})) << row.label;
      EXPECT_EQ(ReadWholeFile(dir.At("pub/TOP.TXT")), whole[1]) << row.label;
    }
    std::set<std::string> in_out;
    for (const std::string& name : EntriesOf(dir.At("out"))) in_out.insert(name);
    EXPECT_EQ(in_out, (std::set<std::string>{"TOP.ANS", "TOP.UTF"})) << row.label;
  }
}

}  // namespace

namespace {

// A view's directory that takes no new file from the user: an existing view
// there is written in place, a new one is refused and ends the run there,
// with the views after it never created; the check, as that user, says so
// of each before anything is written.
TEST(ViewsReplacement, ADirectoryThatTakesNoNewFileGetsItsViewInPlaceOrRefusesIt) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "running as another user takes root";
  const std::vector<std::string> whole = FilesOfAWholeRun();
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  dir.Write("KORVENAL.CFG",
            "DIRFILE: AREAS.LST\r\nANSIFILE: rw\\TOP.ANS\r\nTEXTFILE: out\\TOP.TXT\r\n"
            "UTF8FILE: out\\NEW.UTF\r\nJSONFILE: rw\\TOP.JSN\r\n");
  dir.Write("AREAS.LST", "DOCS C:docs Manuals\r\nGAMES C:games Games\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("games/DESCRIPT.ION", "@d30");
  dir.Write("out/TOP.TXT", OldContent(1));
  chmod(dir.At("out/TOP.TXT").c_str(), 0666);
  chmod(dir.MakeDir("rw").c_str(), 0777);

  RunResult check = RunAs(kNobody, dir, {"--check"});
  EXPECT_EQ(check.exit_status, 1) << check.console;
  const std::string refused = "Error: Bad filename: OUT\\NEW.UTF\n";
  EXPECT_EQ(check.console, kExpectedBanner + refused);
  std::string output = Unfolded(check.standard_output);
  EXPECT_NE(output.find("\nReport RW\\TOP.ANS: replaced whole: a new file is written beside it "
                        "and renamed over it.\n"
                        "Text view OUT\\TOP.TXT: written in place: its directory takes no new "
                        "file from this user.\n"
                        "UTF-8 view OUT\\NEW.UTF: refused, not written: there is no such file "
                        "yet, and its directory takes no new file from this user.\n"
                        "JSON view RW\\TOP.JSN: replaced whole: a new file is written beside it "
                        "and renamed over it.\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.TXT")), OldContent(1));
  EXPECT_TRUE(EntriesOf(dir.At("rw")).empty());

  RunResult run = RunAs(kNobody, dir);
  EXPECT_EQ(run.exit_status, 1) << run.console;
  EXPECT_EQ(run.console, kExpectedBanner +
                             std::string("RW\\TOP.ANS created.\n"
                                         "OUT\\TOP.TXT created.\n") +
                             refused);
  EXPECT_EQ(WithoutTime(ReadWholeFile(dir.At("rw/TOP.ANS"))), whole[0]);
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.TXT")), whole[1]);
  EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.TXT"});
  EXPECT_EQ(EntriesOf(dir.At("rw")), std::vector<std::string>{"TOP.ANS"});
}

}  // namespace
