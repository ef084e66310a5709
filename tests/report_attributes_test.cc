// SPDX-License-Identifier: MIT
// Runs of the built program on reports that are more than their bytes: a
// report that this user could not write in place is refused, by the run as
// by the check; the new report carries the old one's owner and group,
// permission bits, ACL and extended attributes; and what killed runs left
// beside a report is removed only where no live run of this user owns it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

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
    RunResult check = RunAs(row.runner, dir, {"--check"});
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
      {"the runner's own, with an ACL and an attribute",
       kNobody,
       {kNobody, kNobody, 0600},
       false,
       true,
       true},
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

// --- what killed runs left --------------------------------------------------------

// Beside the report, new files that earlier runs left: a run that replaces
// the report looks at one name only, the report's fixed new-file name, and
// removes what is there when it is this user's regular file with one link
// that no live run holds locked. The directory is not read, so nothing under
// any other name is removed: not a sysop's hidden file of the same shape
// without the mark, however old and however much it looks like a leftover;
// not what an older version's killed run left under the names it drew, with
// the mark or without.
TEST(StaleNewFiles, ARunRemovesOnlyWhatNoLiveRunOfThisUserOwns) {
  KORVENAL_LINUX_ONLY();
  // Written a day ago, as a leftover or a sysop's backup would be.
  auto plain = [](const std::string& path) {
    std::ofstream(path) << "left\n";
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
  };
  {
    TempDir dir;
    WriteReportTree(dir);
    const char* const kept[] = {
        ".TOP.ANS.korvenal-new-0123abcv",  // drawn, as older versions and a busy run name
        ".TOP.ANS.korvenal-new-vvvvvvvv",
        ".TOP.ANS.20240101",               // a sysop's dated backup
        ".TOP.ANS.0123abcv",               // an older version's name, or a sysop's
        ".TOP.ANS.korvenal-new-zzzzzzzz",  // not of the mark's letters
        ".TOPDL.ANS.korvenal-new",         // another report's
        "TOP.ANS.korvenal-new",            // not hidden
        ".top.ans.korvenal-new",           // another spelling
    };
    for (const char* name : kept) plain(dir.At(std::string("out/") + name));
    RunResult run = RunKorvenalIn(dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.console;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs());
    for (const char* name : kept) {
      EXPECT_EQ(ReadWholeFile(dir.At(std::string("out/") + name)), "left\n") << name;
    }
    EXPECT_EQ(EntriesOf(dir.At("out")).size(), std::size(kept) + 1);
  }

  // What may stand under the fixed name, one run each.
  struct Row {
    const char* label;
    bool removed;
    void (*make)(const std::string& path);
    const char* also_left;  // another name the row made, or nullptr
  };
  const Row rows[] = {
      {"a killed run's new file", true,
       [](const std::string& path) {
         std::ofstream(path) << "left\n";
         fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
       },
       nullptr},
      {"a directory", false, [](const std::string& path) { fs::create_directory(path); }, nullptr},
      {"a link", false, [](const std::string& path) { fs::create_symlink("TOP.ANS", path); },
       nullptr},
      {"a file with a second name", false,
       [](const std::string& path) {
         std::ofstream(path) << "left\n";
         fs::create_hard_link(path, path + "-link");
       },
       ".TOP.ANS.korvenal-new-link"},
      {"another user's file", false,
       [](const std::string& path) {
         std::ofstream(path) << "left\n";
         if (chown(path.c_str(), kOtherUser, kOtherUser) != 0) fs::remove(path);
       },
       nullptr},
      {"a live run's new file, held locked", false,
       [](const std::string& path) { std::ofstream(path) << "being written\n"; }, nullptr},
  };
  for (const Row& row : rows) {
    if (std::string(row.label) == "another user's file" && geteuid() != 0) continue;
    TempDir dir;
    WriteReportTree(dir);
    std::string fixed = dir.At("out/.TOP.ANS.korvenal-new");
    row.make(fixed);
    int held = -1;
    if (std::string(row.label).starts_with("a live run's")) {
      held = open(fixed.c_str(), O_RDONLY);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    RunResult run = RunKorvenalIn(dir.path());
    if (held >= 0) close(held);
    EXPECT_EQ(run.exit_status, 0) << row.label << ": " << run.console;
    EXPECT_EQ(ReadWholeFile(dir.At("out/TOP.ANS")), ReportOfDocs()) << row.label;
    EXPECT_EQ(fs::exists(fs::symlink_status(fixed)), !row.removed) << row.label;
    // The run's own new file, under the fixed name or a drawn one, became
    // the report: nothing else is left.
    std::vector<std::string> left = EntriesOf(dir.At("out"));
    size_t expected = 1 + (row.removed ? 0 : 1) + (row.also_left != nullptr ? 1 : 0);
    EXPECT_EQ(left.size(), expected) << row.label;
  }
}

}  // namespace
