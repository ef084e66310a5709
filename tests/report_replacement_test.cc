// SPDX-License-Identifier: MIT
// Runs of the built program that check how a report replaces the previous
// one: readers and concurrent runs see a whole old or a whole new report, a
// full disk (its blocks, its inodes) leaves the old one, and in a directory
// where other users may plant names (sticky, world-writable) nothing of
// theirs is written or followed.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/check_output.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ReportReplacement, APollingReaderSeesOnlyWholeReports) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  ASSERT_EQ(RunKorvenalIn(dir.At("a")).exit_status, 0);

  std::atomic<bool> runs_done{false};
  long reads = 0, of_a = 0, of_b = 0;
  std::vector<std::string> others;
  std::thread reader([&] {
    while (!runs_done) {
      std::string seen = ReadWholeFile(report);
      ++reads;
      if (seen == ReportOfA()) {
        ++of_a;
      } else if (seen == ReportOfB()) {
        ++of_b;
      } else if (others.size() < 3) {
        others.push_back(seen);
      }
    }
  });
  constexpr int kRuns = 300;
  int failed_runs = 0;
  for (int i = 0; i < kRuns; ++i) {
    if (RunKorvenalIn(dir.At(i % 2 == 0 ? "b" : "a")).exit_status != 0) ++failed_runs;
  }
  runs_done = true;
  reader.join();
  std::printf("  %d runs, %ld reads: %ld of one report, %ld of the other, %ld of neither\n", kRuns,
              reads, of_a, of_b, reads - of_a - of_b);
  EXPECT_EQ(failed_runs, 0);
  EXPECT_EQ(reads - of_a - of_b, 0) << "first one seen: " << (others.empty() ? "" : others[0]);
  EXPECT_GT(of_a, 0);
  EXPECT_GT(of_b, 0);
  EXPECT_EQ(EntriesOf(dir.At("shared")), std::vector<std::string>{"TOP.ANS"});
}

TEST(ReportReplacement, TwoRunsAtOnceLeaveOneOfTheirWholeReports) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  constexpr int kRounds = 400;
  int of_a = 0, of_b = 0, failed_runs = 0;
  std::set<std::string> others;
  for (int round = 0; round < kRounds; ++round) {
    RunResult b;
    std::thread second([&] { b = RunKorvenalIn(dir.At("b")); });
    RunResult a = RunKorvenalIn(dir.At("a"));
    second.join();
    failed_runs += (a.exit_status != 0) + (b.exit_status != 0);
    std::string left = ReadWholeFile(report);
    if (left == ReportOfA()) {
      ++of_a;
    } else if (left == ReportOfB()) {
      ++of_b;
    } else {
      others.insert(left);
    }
  }
  std::printf("  %d rounds of two runs: %d left one report, %d the other, %zu neither\n", kRounds,
              of_a, of_b, static_cast<size_t>(kRounds - of_a - of_b));
  EXPECT_EQ(failed_runs, 0);
  EXPECT_EQ(of_a + of_b, kRounds) << others.size() << " different reports of neither run";
  EXPECT_EQ(EntriesOf(dir.At("shared")), std::vector<std::string>{"TOP.ANS"});
}

// A small file system, where one can be mounted; else a file size limit,
// which fails a write as a full disk does.
class DiskFull : public testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) umount2(dir_.At("disk").c_str(), MNT_DETACH);
  }

  bool MountSmallDisk() {
    std::string disk = dir_.MakeDir("disk");
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
    mounted_ = true;
    return true;
  }

  // Takes up every free block of the mounted disk, flushed so that the
  // file system has counted them.
  void Fill() {
    int filler = open(dir_.At("disk/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    char block[4096] = {};
    while (write(filler, block, sizeof block) > 0) {
    }
    fsync(filler);
    close(filler);
  }

  TempDir dir_;
  bool mounted_ = false;
};

TEST_F(DiskFull, TheOldReportStaysByteForByteAndNothingIsLeft) {
  KORVENAL_LINUX_ONLY();
  WriteTwoRuns(dir_);
  dir_.Write("a/KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: ..\\disk\\top.ans\r\n");
  bool small_disk = MountSmallDisk();
  dir_.Write("disk/TOP.ANS", ReportOfB());
  RunResult run;
  if (small_disk) {
    Fill();
    run = RunKorvenalIn(dir_.At("a"));
  } else {
    // 128 bytes fit, the second block does not.
    run = RunProgram("/usr/bin/prlimit", KorvenalCommandAfter({"--fsize=128"}), dir_.At("a"));
  }
  std::printf("  %s: exit status %d, %s", small_disk ? "full tmpfs" : "file size limit",
              run.exit_status, run.standard_output.c_str());
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.console, kExpectedBanner);
  EXPECT_EQ(run.standard_output, "Runtime error 101 at WriteAnsiReport/write.\r\n");
  EXPECT_EQ(ReadWholeFile(dir_.At("disk/TOP.ANS")), ReportOfB());
  std::vector<std::string> left = EntriesOf(dir_.At("disk"));
  std::set<std::string> expected = {"TOP.ANS"};
  if (small_disk) expected.insert("filler");
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), expected);
}

// --- names that other users may plant -------------------------------------------

constexpr char kSecret[] = "root's own, mode 0600\n";

// A tree whose report goes into pub/, a world-writable directory with the
// sticky bit, as /tmp is; pub/../secret is a file only its owner may read.
void WriteSharedTree(const TempDir& dir, uid_t pub_owner) {
  chmod(dir.path().c_str(), 0755);
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: C:pub\\TOPDL.ANS\r\n");
  dir.Write("areas.lst", "DOCS C:docs Manuals\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  std::string pub = dir.MakeDir("pub");
  chmod(pub.c_str(), 01777);
  chown(pub.c_str(), pub_owner, pub_owner);
  dir.Write("secret", kSecret);
  chmod(dir.At("secret").c_str(), 0600);
}

void PlantLink(const TempDir& dir, const std::string& name, uid_t owner) {
  std::string at = dir.At("pub/" + name);
  symlink("../secret", at.c_str());
  lchown(at.c_str(), owner, owner);
}

void PlantFile(const TempDir& dir, const std::string& name, uid_t owner) {
  std::string at = dir.Write("pub/" + name, "theirs\n");
  chmod(at.c_str(), 0666);
  chown(at.c_str(), owner, owner);
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(PlantedNames, NothingOfAnotherUserIsWrittenOrFollowed) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "planting names of other users takes root";
  const std::string& report = ReportOfDocs();
  struct Row {
    const char* label;
    uid_t runner;
    uid_t pub_owner;
    void (*plant)(const TempDir&, const std::string&, uid_t);
    const char* planted;  // the planted name
    uid_t planter;
    const char* closing_line;
    const char* report_name;  // where the report is found afterwards; "" for none
  };
  const Row rows[] = {
      // A name spelled otherwise is no candidate: the report is created as
      // written, next to the planted one.
      {"other's link, other spelling, run as root", 0, 0, PlantLink, "topdl.ans", kOtherUser,
       "C:PUB\\TOPDL.ANS created.", "TOPDL.ANS"},
      {"other's file, other spelling, run as root", 0, 0, PlantFile, "Topdl.Ans", kOtherUser,
       "C:PUB\\TOPDL.ANS created.", "TOPDL.ANS"},
      // The name itself planted: refused.
      {"other's link, same spelling, run as root", 0, 0, PlantLink, "TOPDL.ANS", kOtherUser,
       "Error: Bad filename: C:PUB\\TOPDL.ANS", ""},
      {"other's file, same spelling, run as root", 0, 0, PlantFile, "TOPDL.ANS", kOtherUser,
       "Error: Bad filename: C:PUB\\TOPDL.ANS", ""},
      {"other's link, same spelling, run as nobody", kNobody, 0, PlantLink, "TOPDL.ANS", kOtherUser,
       "Error: Bad filename: C:PUB\\TOPDL.ANS", ""},
      {"other's file, other spelling, run as nobody", kNobody, 0, PlantFile, "topdl.ans",
       kOtherUser, "C:PUB\\TOPDL.ANS created.", "TOPDL.ANS"},
      // The directory's owner may place a link; it is followed.
      {"owner's link, run as nobody", kNobody, kOtherUser, PlantLink, "topdl.ans", kOtherUser,
       "C:PUB\\TOPDL.ANS created.", "../secret"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteSharedTree(dir, row.pub_owner);
    if (std::string(row.report_name) == "../secret") {
      chmod(dir.At("secret").c_str(), 0666);  // the owner's link leads to a file nobody may write
    }
    row.plant(dir, row.planted, row.planter);
    std::string planted_before = ReadWholeFile(dir.At(std::string("pub/") + row.planted));
    bool planted_link = IsLink(dir.At(std::string("pub/") + row.planted));
    RunResult run = RunAs(row.runner, dir);
    EXPECT_EQ(run.console, kExpectedBanner + std::string(row.closing_line) + "\n") << row.label;
    std::string secret = ReadWholeFile(dir.At("secret"));
    if (std::string(row.report_name) == "../secret") {
      EXPECT_EQ(secret, report) << row.label;
      EXPECT_TRUE(planted_link && IsLink(dir.At(std::string("pub/") + row.planted)))
          << row.label << ": the link is kept";
      continue;
    }
    EXPECT_EQ(secret, kSecret) << row.label;
    EXPECT_EQ(ReadWholeFile(dir.At(std::string("pub/") + row.planted)), planted_before)
        << row.label;
    EXPECT_EQ(planted_link, IsLink(dir.At(std::string("pub/") + row.planted))) << row.label;
    if (*row.report_name != '\0') {
      EXPECT_EQ(ReadWholeFile(dir.At(std::string("pub/") + row.report_name)), report) << row.label;
    }
  }
}

// --- a full file system -------------------------------------------------------

// A small ext2 image with 16 inodes, mounted on disk/ through a loop device.
class FullExt2 : public DiskFull {
 protected:
  // Empty when the image is mounted, else why not.
  std::string Mount() {
    if (geteuid() != 0) return "mounting a loop image takes root";
    std::string image = dir_.At("ext2.img");
    RunResult made = RunProgram("/sbin/mkfs.ext2",
                                {"-q", "-F", "-m", "0", "-N", "16", image, "1024"}, dir_.path());
    if (made.exit_status != 0) return "mkfs.ext2 failed: " + made.console;
    std::string disk = dir_.MakeDir("disk");
    RunResult mounted = RunProgram("/bin/mount", {"-o", "loop", image, disk}, dir_.path());
    if (mounted.exit_status != 0) return "no loop mount here: " + mounted.console;
    mounted_ = true;
    return "";
  }

  void FillInodes() {
    for (int i = 0;; ++i) {
      int file = open(dir_.At("disk/inode" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
      if (file < 0) break;
      close(file);
    }
  }
};

TEST_F(FullExt2, NoBlockOrNoInodeLeavesTheOldReportByteForByte) {
  KORVENAL_LINUX_ONLY();
  struct Row {
    const char* label;
    bool blocks_full, inodes_full;
    int exit_status;
    const char* console_line;
    const char* standard_output;
  };
  const Row rows[] = {
      {"no free block, no free inode", true, true, 1, "Error: Bad filename: ..\\DISK\\TOP.ANS\n",
       ""},
      {"no free inode, blocks free", false, true, 1, "Error: Bad filename: ..\\DISK\\TOP.ANS\n",
       ""},
      {"no free block, inodes free", true, false, 101, "",
       "Runtime error 101 at WriteAnsiReport/write.\r\n"},
  };
  std::string why = Mount();
  if (!why.empty()) GTEST_SKIP() << why;
  WriteTwoRuns(dir_);
  dir_.Write("a/KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: ..\\disk\\top.ans\r\n");
  for (const Row& row : rows) {
    for (const auto& entry : fs::directory_iterator(dir_.At("disk"))) fs::remove_all(entry.path());
    dir_.Write("disk/TOP.ANS", ReportOfB());
    if (row.inodes_full) FillInodes();
    if (row.blocks_full) Fill();
    std::set<std::string> before;
    for (const std::string& name : EntriesOf(dir_.At("disk"))) before.insert(name);
    RunResult run = RunKorvenalIn(dir_.At("a"));
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label;
    EXPECT_EQ(run.console, kExpectedBanner + std::string(row.console_line)) << row.label;
    EXPECT_EQ(run.standard_output, row.standard_output) << row.label;
    EXPECT_EQ(ReadWholeFile(dir_.At("disk/TOP.ANS")), ReportOfB()) << row.label;
    std::vector<std::string> after = EntriesOf(dir_.At("disk"));
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), before) << row.label;
  }
}

// --- reports a rename cannot replace --------------------------------------------

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  stat(path.c_str(), &info);
  return info;
}

// `command` run through sh in a mount namespace of its own, after
// `source` is bound over `report`: the mount goes with the namespace.
RunResult RunWithReportMounted(const TempDir& dir, const std::string& source,
                               const std::string& report,
                               const std::vector<std::string>& arguments) {
  const std::string script = "mount --bind \"$0\" \"$1\" || exit 99; shift; exec \"$@\"";
  std::vector<std::string> command = {"-m", "sh", "-c", script, source, report};
  for (const std::string& word : KorvenalCommand()) command.push_back(word);
  for (const std::string& word : arguments) command.push_back(word);
  return RunProgram("/usr/bin/unshare", command, dir.path());
}

// A report with a second name keeps both: the new report is written into
// the file itself, which ends where the new report ends, however long the
// old one was. On Windows as well.
TEST(InPlaceReports, BothNamesOfAHardLinkedReportHoldTheNewReport) {
  const std::string longer_old(5000, 'x');
  for (const std::string& old_report : {std::string(kOldReport), longer_old}) {
    TempDir dir;
    WriteReportTree(dir);
    dir.Write("out/TOP.ANS", old_report);
    ASSERT_EQ(link(dir.At("out/TOP.ANS").c_str(), dir.At("out/MENU.ANS").c_str()), 0);
    struct stat before = StatOf(dir.At("out/TOP.ANS"));
    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(run.exit_status, 0) << old_report.size();
    EXPECT_EQ(run.console, std::string(kExpectedBanner) + "OUT\\TOP.ANS created.\n");
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs()) << old_report.size();
    EXPECT_EQ(ReadWholeFile(dir.At("out/MENU.ANS")), ReportOfDocs()) << old_report.size();
    struct stat after = StatOf(dir.At("out/TOP.ANS"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    std::vector<std::string> left = EntriesOf(dir.At("out"));
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{"MENU.ANS", "TOP.ANS"}));
  }
}

// A file bound over the report's name from the same file system (the same
// device): a rename over it fails, so it is written in place, through the
// mount into the bound file, and the check says so.
TEST(InPlaceReports, ABindMountedReportIsWrittenIntoTheBoundFile) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount takes root";
  TempDir dir;
  WriteReportTree(dir);
  dir.Write("SRC.ANS", ReportOfB());
  RunResult check = RunWithReportMounted(dir, "SRC.ANS", "out/TOP.ANS", {"--check"});
  if (check.exit_status == 99) GTEST_SKIP() << "no bind mount here: " << check.console;
  EXPECT_EQ(check.exit_status, 0);
  EXPECT_EQ(Unfolded(Section(check.standard_output, "Report ")),
            "Report OUT\\TOP.ANS: written in place: it is a mount point, which a rename "
            "cannot replace.\n");
  EXPECT_EQ(ReadWholeFile(dir.At("SRC.ANS")), ReportOfB());

  RunResult run = RunWithReportMounted(dir, "SRC.ANS", "out/TOP.ANS", {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "OUT\\TOP.ANS created.\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(ReadWholeFile(dir.At("SRC.ANS")), ReportOfDocs());
  // Beneath the mount, the name's own file was never touched.
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), kOldReport);
  EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"});
}

// Written in place, a report that the file size limit would cut is not
// begun: the old one stays byte for byte, and the run ends with the
// failure stop of a full disk. A limit the report just fits lets it be
// written. The check meets the same limit and ends the same way.
TEST(InPlaceReports, AReportOverTheFileSizeLimitLeavesTheOldOneByteForByte) {
  KORVENAL_LINUX_ONLY();
  struct Row {
    const char* label;
    bool linked;  // else the directory takes no new file from the runner
    size_t limit;
    int exit_status;
  };
  const size_t fits = ReportOfDocs().size();
  const Row rows[] = {
      {"a second link, a limit of 100 bytes", true, 100, 101},
      {"a second link, a limit one byte short", true, fits - 1, 101},
      {"a second link, a limit the report just fits", true, fits, 0},
      {"a directory the runner may not write, 100 bytes", false, 100, 101},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteReportTree(dir);
    std::string report = dir.Write("out/TOP.ANS", ReportOfB());
    std::vector<std::string> in_front = {"--fsize=" + std::to_string(row.limit)};
    if (row.linked) {
      ASSERT_EQ(link(report.c_str(), dir.At("out/MENU.ANS").c_str()), 0);
    } else if (geteuid() == 0) {
      // Root writes to any directory: the run is nobody's, the report too.
      chmod(dir.At("docs").c_str(), 0755);
      ASSERT_EQ(chown(report.c_str(), kNobody, kNobody), 0);
      for (const char* word :
           {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) {
        in_front.push_back(word);
      }
    } else {
      chmod(dir.At("out").c_str(), 0555);
    }
    std::vector<std::string> left_before = EntriesOf(dir.At("out"));
    std::vector<std::string> check_command = KorvenalCommandAfter(in_front);
    check_command.push_back("--check");
    RunResult check = RunProgram("/usr/bin/prlimit", check_command, dir.path());
    RunResult run = RunProgram("/usr/bin/prlimit", KorvenalCommandAfter(in_front), dir.path());
    chmod(dir.At("out").c_str(), 0755);
    EXPECT_EQ(run.exit_status, row.exit_status) << row.label << ": " << run.console;
    EXPECT_EQ(check.exit_status, row.exit_status) << row.label << ": " << check.console;
    if (row.exit_status == 0) {
      EXPECT_EQ(ReadWholeFile(report), ReportOfDocs()) << row.label;
    } else {
      const std::string stop = "Runtime error 101 at WriteAnsiReport/reserve.\r\n";
      EXPECT_EQ(run.console, kExpectedBanner) << row.label;
      EXPECT_EQ(run.standard_output, stop) << row.label;
      EXPECT_EQ(check.console, kExpectedBanner) << row.label;
      ASSERT_GE(check.standard_output.size(), stop.size()) << row.label;
      EXPECT_EQ(check.standard_output.substr(check.standard_output.size() - stop.size()), stop)
          << row.label;
      EXPECT_EQ(ReadWholeFile(report), ReportOfB()) << row.label;
    }
    std::vector<std::string> left = EntriesOf(dir.At("out"));
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              std::set<std::string>(left_before.begin(), left_before.end()))
        << row.label;
  }
}

}  // namespace
