// Runs of the built program that check how a report replaces the previous
// one: readers and concurrent runs see a whole old or a whole new report, a
// full disk leaves the old one, in a directory where other users may plant
// names (sticky, world-writable) nothing of theirs is written or followed, a
// report this user could not write in place is refused, and the new report
// carries the old one's owner, bits, ACL and extended attributes.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <fstream>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Two runs that share a report: "a" counts one directory, "b" another, each
// from a working directory of its own.
void WriteTwoRuns(const TempDir& dir) {
  for (const char* run : {"a", "b"}) {
    std::string at = std::string(run) + "/";
    dir.Write(at + "KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: ..\\shared\\top.ans\r\n");
    dir.Write(at + "areas.lst", std::string(run) == "a" ? "ALPHA C:files Alpha\r\n"
                                                        : "BETA C:files Beta\r\nGAMMA C:none\r\n");
    dir.Write(at + "files/DESCRIPT.ION", std::string(run) == "a" ? "@d12" : "@d345");
  }
  dir.MakeDir("shared");
}

const std::string& ReportOfA() {
  static const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"ALPHA", 12}}));
  return report;
}
const std::string& ReportOfB() {
  static const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"BETA", 345}}));
  return report;
}

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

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

  // Takes up every free block of the mounted disk.
  void Fill() {
    int filler = open(dir_.At("disk/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    char block[4096] = {};
    while (write(filler, block, sizeof block) > 0) {
    }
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
    std::vector<std::string> limited = KorvenalCommand();
    limited.insert(limited.begin(), "--fsize=128");
    run = RunProgram("/usr/bin/prlimit", limited, dir_.At("a"));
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

constexpr uid_t kOtherUser = 4242;  // owns the planted names
constexpr uid_t kNobody = 65534;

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

// Runs korvenal in `dir` as `user` (root: as it is).
RunResult RunAs(uid_t user, const TempDir& dir) {
  if (user == 0) return RunKorvenalIn(dir.path());
  std::string id = std::to_string(user);
  std::vector<std::string> command = {"--reuid=" + id, "--regid=" + id, "--clear-groups"};
  for (const std::string& word : KorvenalCommand()) command.push_back(word);
  return RunProgram("/usr/bin/setpriv", command, dir.path());
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(PlantedNames, NothingOfAnotherUserIsWrittenOrFollowed) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "planting names of other users takes root";
  const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}}));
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

}  // namespace

namespace {

// --- a full file system -------------------------------------------------------

// A small ext2 image with 16 inodes, mounted on disk/ through a loop device.
class FullExt2 : public testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) umount2(dir_.At("disk").c_str(), MNT_DETACH);
  }

  // Empty when the image is mounted, else why not.
  std::string Mount() {
    if (geteuid() != 0) return "mounting a loop image takes root";
    std::string image = dir_.At("ext2.img");
    RunResult made = RunProgram("/sbin/mkfs.ext2", {"-q", "-F", "-m", "0", "-N", "16", image, "1024"},
                                dir_.path());
    if (made.exit_status != 0) return "mkfs.ext2 failed: " + made.console;
    std::string disk = dir_.MakeDir("disk");
    RunResult mounted = RunProgram("/bin/mount", {"-o", "loop", image, disk}, dir_.path());
    if (mounted.exit_status != 0) return "no loop mount here: " + mounted.console;
    mounted_ = true;
    return "";
  }

  void FillBlocks() {
    int filler = open(dir_.At("disk/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    char block[4096] = {};
    while (write(filler, block, sizeof block) > 0) {
    }
    fsync(filler);
    close(filler);
  }

  void FillInodes() {
    for (int i = 0;; ++i) {
      int file = open(dir_.At("disk/inode" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
      if (file < 0) break;
      close(file);
    }
  }

  TempDir dir_;
  bool mounted_ = false;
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
      {"no free inode, blocks free", false, true, 1, "Error: Bad filename: ..\\DISK\\TOP.ANS\n", ""},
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
    if (row.blocks_full) FillBlocks();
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

// --- what the old report had -----------------------------------------------------

const std::string& ReportOfDocs() {
  static const std::string report = ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}}));
  return report;
}

constexpr char kOldReport[] = "\x1b[2J the old report\r\n";

// A tree whose report is out/TOP.ANS, holding the old report.
void WriteReportTree(const TempDir& dir) {
  chmod(dir.path().c_str(), 0755);
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: out\\TOP.ANS\r\n");
  dir.Write("areas.lst", "DOCS C:docs Manuals\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("out/TOP.ANS", kOldReport);
}

// A POSIX ACL as the system keeps it in "system.posix_acl_access": the
// owner's, the named user's and the group's entries, the mask, the others'.
std::string AccessAcl(unsigned owner, uid_t user, unsigned user_bits, unsigned group, unsigned mask,
                      unsigned other) {
  std::string acl;
  auto put32 = [&](uint32_t value) { acl.append(reinterpret_cast<const char*>(&value), 4); };
  auto entry = [&](uint16_t tag, uint16_t bits, uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&bits), 2);
    put32(id);
  };
  put32(2);  // the format's version
  entry(0x01, owner, 0xFFFFFFFF);
  entry(0x02, user_bits, user);
  entry(0x04, group, 0xFFFFFFFF);
  entry(0x10, mask, 0xFFFFFFFF);
  entry(0x20, other, 0xFFFFFFFF);
  return acl;
}

std::string AttributeOf(const std::string& path, const char* name) {
  char value[4096];
  ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

void SetImmutable(const std::string& path, bool on) {
  int file = open(path.c_str(), O_RDONLY);
  int flags = 0;
  ioctl(file, FS_IOC_GETFLAGS, &flags);
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ioctl(file, FS_IOC_SETFLAGS, &flags);
  close(file);
}

struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t bits;
};

Ownership OwnershipOf(const std::string& path) {
  struct stat info = {};
  stat(path.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// A report that this user could not open to write in place is refused by the
// run as by the check; one that it could is written.
TEST(ReportPermissions, TheRunRefusesWhatTheCheckRefuses) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users takes root";
  struct Row {
    const char* label;
    uid_t runner;
    uid_t report_owner;
    mode_t bits;
    std::string acl;  // "" for none
    bool immutable;
    bool refused;
  };
  const Row rows[] = {
      {"own report, 0444", kNobody, kNobody, 0444, "", false, true},
      {"root's report, 0644, in the runner's directory", kNobody, 0, 0644, "", false, true},
      {"root's report, 0666, an ACL that lets the runner only read", kNobody, 0, 0666,
       AccessAcl(6, kNobody, 4, 6, 6, 6), false, true},
      {"immutable report, run as root", 0, 0, 0644, "", true, true},
      {"own report, 0644", kNobody, kNobody, 0644, "", false, false},
      {"root's report, 0666", kNobody, 0, 0666, "", false, false},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteReportTree(dir);
    std::string report = dir.At("out/TOP.ANS");
    chown(dir.At("out").c_str(), row.runner, row.runner);
    chown(report.c_str(), row.report_owner, row.report_owner);
    chmod(report.c_str(), row.bits);
    if (!row.acl.empty() && !SetAttribute(report, "system.posix_acl_access", row.acl)) {
      std::printf("  %s: skipped, no ACLs here\n", row.label);
      continue;
    }
    if (row.immutable) SetImmutable(report, true);
    std::vector<std::string> check_command = {"--reuid=" + std::to_string(row.runner),
                                              "--regid=" + std::to_string(row.runner),
                                              "--clear-groups"};
    for (const std::string& word : KorvenalCommand()) check_command.push_back(word);
    check_command.push_back("--check");
    RunResult check = row.runner == 0 ? RunKorvenalWith({"--check"}, dir.path())
                                      : RunProgram("/usr/bin/setpriv", check_command, dir.path());
    RunResult run = RunAs(row.runner, dir);
    if (row.immutable) SetImmutable(report, false);
    std::string refusal = "Error: Bad filename: OUT\\TOP.ANS\n";
    bool check_refused = check.console.find(refusal) != std::string::npos;
    EXPECT_EQ(check_refused, row.refused) << row.label << ": " << check.console;
    if (row.refused) {
      EXPECT_EQ(run.console, kExpectedBanner + refusal) << row.label;
      EXPECT_EQ(ReadWholeFile(report), kOldReport) << row.label;
    } else {
      EXPECT_EQ(run.console, kExpectedBanner + std::string("OUT\\TOP.ANS created.\n")) << row.label;
      EXPECT_EQ(ReadWholeFile(report), ReportOfDocs()) << row.label;
    }
    EXPECT_EQ(OwnershipOf(report).owner, row.report_owner) << row.label;
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << row.label;
  }
}

TEST(ReportAttributes, TheNewReportCarriesOwnerGroupBitsAclAndExtendedAttributes) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users takes root";
  constexpr gid_t kUsers = 100;
  struct Row {
    const char* label;
    uid_t runner;
    Ownership old;
    bool setgid_directory;  // out/ of group kUsers, with the set-group-ID bit
    bool acl;               // user:nobody:rw-, group::---, mask rw-
    bool note;              // a user.note attribute
  };
  const Row rows[] = {
      {"another owner and group, 0640", 0, {kOtherUser, kOtherUser + 1, 0640}, false, false, false},
      {"an ACL", 0, {0, 0, 0660}, false, true, false},
      {"an extended attribute", 0, {0, 0, 0644}, false, false, true},
      {"root:root in a set-group-ID directory", 0, {0, 0, 0644}, true, false, false},
      {"the runner's own, with an ACL and an attribute", kNobody, {kNobody, kNobody, 0600}, false,
       true, true},
      // The runner cannot give the new file to root: written in place.
      {"root's 0666 with an attribute, run as nobody", kNobody, {0, 0, 0666}, false, false, true},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteReportTree(dir);
    std::string report = dir.At("out/TOP.ANS");
    chown(dir.At("out").c_str(), row.runner, row.setgid_directory ? kUsers : row.runner);
    if (row.setgid_directory) chmod(dir.At("out").c_str(), 02775);
    chown(report.c_str(), row.old.owner, row.old.group);
    chmod(report.c_str(), row.old.bits);
    std::string acl = AccessAcl(6, kNobody, 6, 0, 6, 0);
    if ((row.acl && !SetAttribute(report, "system.posix_acl_access", acl)) ||
        (row.note && !SetAttribute(report, "user.note", "kept\n"))) {
      std::printf("  %s: skipped, the file system keeps no such attribute\n", row.label);
      continue;
    }
    Ownership before = OwnershipOf(report);
    std::string acl_before = AttributeOf(report, "system.posix_acl_access");
    std::string note_before = AttributeOf(report, "user.note");
    RunResult run = RunAs(row.runner, dir);
    EXPECT_EQ(run.console, kExpectedBanner + std::string("OUT\\TOP.ANS created.\n")) << row.label;
    EXPECT_EQ(ReadWholeFile(report), ReportOfDocs()) << row.label;
    Ownership after = OwnershipOf(report);
    EXPECT_EQ(after.owner, before.owner) << row.label;
    EXPECT_EQ(after.group, before.group) << row.label;
    EXPECT_EQ(after.bits, before.bits) << row.label;
    EXPECT_EQ(AttributeOf(report, "system.posix_acl_access"), acl_before) << row.label;
    EXPECT_EQ(AttributeOf(report, "user.note"), note_before) << row.label;
    EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"}) << row.label;
  }
}

}  // namespace

namespace {

// --- readers and concurrent runs on Windows ------------------------------------

#define KORVENAL_WINDOWS_ONLY()                                                   \
  do {                                                                            \
    if (HostUnderTest() != ProgramHost::kWindows) GTEST_SKIP() << "Windows only"; \
  } while (false)

// The command that starts the Windows reader beside the program under test.
std::vector<std::string> ReaderCommand() {
  std::vector<std::string> command = KorvenalCommand();
  command.back() = fs::path(command.back()).parent_path().string() +
                   "/tests/korvenal_report_reader.exe";
  return command;
}

// A Windows reader of `report` in its own thread: started, and ready once it
// has opened the report; its output when Stop has ended it.
class WindowsReader {
 public:
  WindowsReader(const TempDir& dir, std::vector<std::string> arguments) : stop_(dir.At("stop")) {
    std::vector<std::string> command = ReaderCommand();
    for (std::string& argument : arguments) command.push_back(std::move(argument));
    command.push_back(DosNameOf(stop_));
    std::vector<std::string> rest(command.begin() + 1, command.end());
    RunOptions options;
    options.timeout_seconds = 300;
    std::string directory = dir.path();
    thread_ = std::thread([this, command, rest, directory, options] {
      result_ = RunProgram(command.front(), rest, directory, options);
    });
  }
  ~WindowsReader() {
    if (thread_.joinable()) Stop();
  }

  bool WaitUntilReady() {
    for (int waited = 0; waited < 3000 && !FileExists(stop_ + ".ready"); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FileExists(stop_ + ".ready");
  }

  RunResult Stop() {
    std::ofstream(stop_).put('\n');
    thread_.join();
    return result_;
  }

 private:
  std::string stop_;
  std::thread thread_;
  RunResult result_;
};

// The entries of `directory` that a run may have left: every one but the
// report and the reader's own files.
std::vector<std::string> LeftBeside(const std::string& directory) {
  std::vector<std::string> left;
  for (const std::string& name : EntriesOf(directory)) {
    if (name != "TOP.ANS" && name.rfind("stop", 0) != 0 && name.rfind("expected", 0) != 0) {
      left.push_back(name);
    }
  }
  return left;
}

TEST(WindowsReplacement, ADisplayReadingInALoopBlocksNoRun) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  dir.Write("expected-a", ReportOfA());
  dir.Write("expected-b", ReportOfB());
  ASSERT_EQ(RunKorvenalIn(dir.At("a")).exit_status, 0);
  WindowsReader reader(dir, {"loop", DosNameOf(report), DosNameOf(dir.At("expected-a")),
                             DosNameOf(dir.At("expected-b"))});
  ASSERT_TRUE(reader.WaitUntilReady());
  constexpr int kRuns = 100;
  int failed_runs = 0;
  std::string first_failure;
  for (int i = 0; i < kRuns; ++i) {
    RunResult run = RunKorvenalIn(dir.At(i % 2 == 0 ? "b" : "a"));
    if (run.exit_status != 0 && failed_runs++ == 0) first_failure = run.standard_output;
  }
  RunResult read = reader.Stop();
  std::printf("  %d runs while a display reads: %d failed; the reader: %s", kRuns, failed_runs,
              read.standard_output.c_str());
  EXPECT_EQ(failed_runs, 0) << first_failure;
  EXPECT_NE(read.standard_output.find(" neither 0 "), std::string::npos) << read.standard_output;
  EXPECT_EQ(read.standard_output.find("reads 0 "), std::string::npos);
  EXPECT_EQ(ReadWholeFile(report), ReportOfA());
  EXPECT_EQ(LeftBeside(dir.At("shared")), std::vector<std::string>{});
}

TEST(WindowsReplacement, TwoRunsAtOnceBothSucceed) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  constexpr int kRounds = 100;
  int failed_runs = 0, whole = 0;
  std::string first_failure;
  for (int round = 0; round < kRounds; ++round) {
    RunResult b;
    std::thread second([&] { b = RunKorvenalIn(dir.At("b")); });
    RunResult a = RunKorvenalIn(dir.At("a"));
    second.join();
    for (const RunResult* run : {&a, &b}) {
      if (run->exit_status != 0 && failed_runs++ == 0) first_failure = run->standard_output;
    }
    std::string left = ReadWholeFile(report);
    if (left == ReportOfA() || left == ReportOfB()) ++whole;
  }
  std::printf("  %d rounds of two runs at once: %d failed runs, %d whole reports\n", kRounds,
              failed_runs, whole);
  EXPECT_EQ(failed_runs, 0) << first_failure;
  EXPECT_EQ(whole, kRounds);
  EXPECT_EQ(LeftBeside(dir.At("shared")), std::vector<std::string>{});
}

// A reader that keeps the report open, sharing everything: a system with
// POSIX renames replaces it under the reader; one without (Wine) gives up
// after its retries with the old report whole and nothing left.
TEST(WindowsReplacement, AReaderHoldingTheReportGetsItReplacedOrTheOldOneStaysWhole) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteTwoRuns(dir);
  std::string report = dir.At("shared/TOP.ANS");
  ASSERT_EQ(RunKorvenalIn(dir.At("a")).exit_status, 0);
  WindowsReader reader(dir, {"hold", DosNameOf(report)});
  ASSERT_TRUE(reader.WaitUntilReady());
  auto begin = std::chrono::steady_clock::now();
  RunResult run = RunKorvenalIn(dir.At("b"));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  RunResult read = reader.Stop();
  bool replaced = run.exit_status == 0;
  std::printf("  a run while a reader holds the report: %s after %.2f s\n",
              replaced ? "replaced" : run.standard_output.c_str(), seconds);
  if (replaced) {
    EXPECT_EQ(ReadWholeFile(report), ReportOfB());
  } else {
    EXPECT_EQ(run.exit_status, 5);
    EXPECT_EQ(run.standard_output, "Runtime error 005 at WriteAnsiReport/CloseFile.\r\n");
    EXPECT_EQ(ReadWholeFile(report), ReportOfA());
  }
  EXPECT_EQ(read.exit_status, 0) << read.console;
  EXPECT_EQ(LeftBeside(dir.At("shared")), std::vector<std::string>{});
}

// "/X/Y" is on the current drive, as on DOS and Windows, not a path of the
// host that runs Wine.
TEST(WindowsReplacement, ForwardSlashesNameTheCurrentDrive) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  dir.Write("areas.lst", "DOCS C:docs Manuals\r\n");
  dir.Write("docs/DESCRIPT.ION", "@d12");
  dir.Write("out/TOP.ANS", "\x1b[2J the old report\r\n");
  std::string name = DosNameOf(dir.At("out/TOP.ANS")).substr(2);  // C: dropped
  std::replace(name.begin(), name.end(), '\\', '/');
  dir.Write("KORVENAL.CFG", "DIRFILE: areas.lst\r\nANSIFILE: " + name + "\r\n");
  RunResult run = RunKorvenalIn(dir.path());
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(run.console, kExpectedBanner + upper + " created.\n");
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")),
            ExpectedReport(RowsScaledToTheirTotal({{"DOCS", 12}})));
  EXPECT_EQ(EntriesOf(dir.At("out")), std::vector<std::string>{"TOP.ANS"});
}

}  // namespace

namespace {

// --- what killed runs left --------------------------------------------------------

// Beside the report, new files that earlier runs left: only this user's
// regular files of the report's own pattern, with one link and not locked
// by a live run, are removed by a run that replaces the report.
TEST(StaleNewFiles, ARunRemovesOnlyWhatNoLiveRunOfThisUserOwns) {
  KORVENAL_LINUX_ONLY();
  TempDir dir;
  WriteReportTree(dir);
  struct Row {
    const char* name;
    bool removed;
    void (*make)(const std::string& path);
  };
  auto plain = [](const std::string& path) { std::ofstream(path) << "left\n"; };
  const Row rows[] = {
      {".TOP.ANS.0123abcv", true, plain},
      {".TOP.ANS.zzzzzzzz", false, plain},    // not of the pattern's letters
      {".TOP.ANS.0123abc", false, plain},     // one letter short
      {".TOPDL.ANS.0123abcv", false, plain},  // another report's
      {"TOP.ANS.0123abcv", false, plain},     // not hidden
      {".TOP.ANS.dir00000", false, [](const std::string& path) { fs::create_directory(path); }},
      {".TOP.ANS.link0000", false,
       [](const std::string& path) { fs::create_symlink("TOP.ANS", path); }},
      {".TOP.ANS.hard0000", false,
       [](const std::string& path) {
         std::ofstream(path) << "left\n";
         fs::create_hard_link(path, path + "-link");
       }},
      {".TOP.ANS.other000", false,
       [](const std::string& path) {
         std::ofstream(path) << "left\n";
         if (chown(path.c_str(), kOtherUser, kOtherUser) != 0) fs::remove(path);
       }},
  };
  for (const Row& row : rows) row.make(dir.At(std::string("out/") + row.name));
  // One more that a live run holds locked.
  std::string live = dir.At("out/.TOP.ANS.live0000");
  std::ofstream(live) << "being written\n";
  int held = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  RunResult run = RunKorvenalIn(dir.path());
  close(held);
  EXPECT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs());
  for (const Row& row : rows) {
    if (std::string(row.name) == ".TOP.ANS.other000" && geteuid() != 0) continue;
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.At(std::string("out/") + row.name))), !row.removed)
        << row.name;
  }
  EXPECT_TRUE(FileExists(live)) << "a live run's new file";
}

}  // namespace

namespace {

// On Windows a new file that a killed run left goes once it is a minute old;
// a younger one may still be a live run's.
TEST(WindowsReplacement, ARunRemovesNewFilesLeftAMinuteAgoOrMore) {
  KORVENAL_WINDOWS_ONLY();
  TempDir dir;
  WriteReportTree(dir);
  std::string old_one = dir.Write("out/.TOP.ANS.0123abcv", "left\n");
  std::string young = dir.Write("out/.TOP.ANS.young000", "left\n");
  std::string other = dir.Write("out/.TOPDL.ANS.0123abcv", "left\n");
  auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  fs::last_write_time(old_one, two_minutes_ago);
  fs::last_write_time(other, two_minutes_ago);
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs());
  EXPECT_FALSE(FileExists(old_one));
  EXPECT_TRUE(FileExists(young));
  EXPECT_TRUE(FileExists(other));
}

}  // namespace
