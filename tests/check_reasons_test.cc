// SPDX-License-Identifier: MIT
// Runs of the built program with --check on trees that each show one of the
// reasons it gives: a configuration line without a key and the key it was
// likely meant to be, where a list that is not found was looked for, how far
// the path of a directory that is not there was found, what the totals count,
// and why the run would refuse the report.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>
#include <string>

#include "gtest/gtest.h"
#include "support/check_output.h"
#include "support/expected_report.h"
#include "support/replacement_trees.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Writes small directory trees, runs the built program on them and compares exit status, console
// text and one section of the standard output with literal expectations. The first test walks a
// table of trees that differ in configuration, list and counter files. The second puts obstacles
// in the way of the report, then compares the check with a real run as the same user. Both list
// the tree before and after, so a file made or changed fails the row. Flags and mounts outlive a
// process, so the second test lifts them before its TempDir goes out of scope.
constexpr char kConfig[] = "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n";

// The first part of a row is written out as a tree, the rest is what the check must answer.
struct Reason {
  const char* label;
  std::string config;
  std::string list;                          // areas.lst
  // Keys are paths below the temporary directory. An empty file such as bbs/README is enough to
  // make bbs/ exist, so that a path can be found that far and no further.
  std::map<std::string, std::string> files;  // more files of the tree
  // Warnings alone leave this at 0; the rows with 1 are those whose list cannot be opened.
  int exit_status;
  std::string console;  // behind the banner
  std::string heading;  // the section shown
  std::string section;  // from the heading to the next empty line
};

// What the check shows of the host's names is Linux's here.
TEST(CheckReasons, EachTreeShowsItsReasonAndNothingIsWritten) {
  KORVENAL_LINUX_ONLY();
  // Twelve lines, of which the last names a directory the tree lacks: it adds 0 downloads and the
  // row's one warning.
  const std::string eleven_lines = [] {
    std::string list;
    for (int i = 1; i <= 11; ++i)
      list += "A" + std::to_string(i) + " C:a" + std::to_string(i) + "\r\n";
    return list + "NONE C:gone\r\n";
  }();
  std::map<std::string, std::string> eleven_files;
  for (int i = 1; i <= 11; ++i) {
    // Counts run from 101 to 111, so the total over all lines is 11 * 100 + 66 = 1166, the number
    // the row expects.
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
    // An old report lies in each tree, so that a check that replaced it would show in the listing
    // and not pass as a file that was missing anyway.
    dir.Write("top.ans", kOldReport);
    for (const auto& [name, bytes] : row.files) dir.Write(name, bytes);
    // Taken after the last write of the setup; any later difference comes from the program.
    const std::string before = TreeListing(dir.path());
    RunResult check = RunKorvenalWith({"--check"}, dir.path());
    EXPECT_EQ(check.exit_status, row.exit_status) << row.label;
    EXPECT_EQ(check.console, std::string(kExpectedBanner) + row.console) << row.label;
    EXPECT_EQ(Section(check.standard_output, row.heading), row.section) << row.label << "\n"
                                                                        << check.standard_output;
    EXPECT_EQ(TreeListing(dir.path()), before) << row.label << ": a file was made or changed";
  }
}

// Sets or clears a file's immutable or append-only flag; false where the
// file system has no such flags.
bool SetFileFlag(const std::string& path, int flag, bool on) {
  // Reading is enough for the flag calls, and an immutable file could not be opened for writing
  // when its flag is to be cleared.
  int file = open(path.c_str(), O_RDONLY);
  int flags = 0;
  // The set call replaces the whole set of flags, so the present ones are fetched first and only
  // the asked bits change.
  bool done = file >= 0 && ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
  // Several bits may be given at once: clearing 0x30 (immutable and append-only) from 0x80010
  // leaves 0x80000, the unrelated flag.
  flags = on ? flags | flag : flags & ~flag;
  done = done && ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
  if (file >= 0) close(file);
  return done;
}

// The report line says why the run would refuse the report, by the same
// open as the run's, and the run refuses it.
TEST(CheckReasons, TheReportLineSaysWhyTheRunWouldRefuseIt) {
  KORVENAL_LINUX_ONLY();
  if (geteuid() != 0) GTEST_SKIP() << "trees of other users, flags and mounts take root";
  enum class Setup { kDirectoryNotWritable, kFileNotWritable, kImmutable, kAppendOnly, kReadOnly };
  struct Row {
    const char* label;
    Setup setup;
    uid_t runner;
    std::string reason;  // behind "Report OUT\TOP.ANS: refused, not written: "
  };
  // Root passes permission checks, so the first two rows run as kNobody. Flags and a read-only
  // mount stop root as well, so the others run as user 0.
  const Row rows[] = {
      {"no report yet, a directory of root's", Setup::kDirectoryNotWritable, kNobody,
       "there is no such file yet, and its directory takes no new file from this user."},
      {"a report of root's, 0644", Setup::kFileNotWritable, kNobody,
       "this user may not write the file (its permission bits, owner or ACL)."},
      {"an immutable report", Setup::kImmutable, 0,
       "the file is immutable (chattr -i lifts that)."},
      {"an append-only report", Setup::kAppendOnly, 0,
       "the file is append-only (chattr -a lifts that)."},
      {"a read-only file system", Setup::kReadOnly, 0, "the file system is read-only."},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteReportTree(dir);
    const std::string out = dir.At("out"), report = dir.At("out/TOP.ANS");
    // Stays true for the setups that need only ownership; a flag or mount the machine refuses
    // clears it and the row is skipped, not failed.
    bool ready = true;
    switch (row.setup) {
      case Setup::kDirectoryNotWritable:
        std::remove(report.c_str());
        break;
      case Setup::kFileNotWritable:
        chown(out.c_str(), kNobody, kNobody);  // the directory would take a new file
        break;
      case Setup::kImmutable:
        ready = SetFileFlag(report, FS_IMMUTABLE_FL, true);
        break;
      case Setup::kAppendOnly:
        ready = SetFileFlag(report, FS_APPEND_FL, true);
        break;
      case Setup::kReadOnly:
        // Two steps, as a bind mount ignores the read-only flag when it is made. The first makes
        // the directory a mount point of its own; the second, with MS_BIND again, makes just that
        // mount read-only and not the file system below it.
        ready =
            mount(out.c_str(), out.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, out.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        break;
    }
    if (!ready) {
      std::printf("  %s: skipped, not possible on this machine\n", row.label);
      // The bind may have succeeded and only the remount failed, so the mount is taken off here
      // too; the result is ignored because there may be none.
      if (row.setup == Setup::kReadOnly) umount2(out.c_str(), MNT_DETACH);
      continue;
    }
    const std::string before = TreeListing(dir.path());
    // The check goes first, on the untouched setup; the listing after the run then covers both.
    RunResult check = RunAs(row.runner, dir, {"--check"});
    RunResult run = RunAs(row.runner, dir);
    const std::string after = TreeListing(dir.path());
    // Even root cannot delete an immutable or append-only file, so this comes before the directory
    // is cleaned up. It is called for each setup, and its result is ignored, since the report may
    // be absent or the mount read-only.
    SetFileFlag(report, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    if (row.setup == Setup::kReadOnly) umount2(out.c_str(), MNT_DETACH);

    // The console line is the same for each obstacle; the reason stands only in the check's
    // standard output.
    const std::string refusal = "Error: Bad filename: OUT\\TOP.ANS\n";
    EXPECT_EQ(check.exit_status, 1) << row.label;
    EXPECT_EQ(check.console, kExpectedBanner + refusal) << row.label;
    // Long lines are folded in the output, so they are joined again before the comparison with a
    // reason written as one line.
    EXPECT_EQ(Unfolded(Section(check.standard_output, "Report")),
              "Report OUT\\TOP.ANS: refused, not written: " + row.reason + "\n")
        << row.label;
    EXPECT_EQ(run.console, kExpectedBanner + refusal) << row.label;
    EXPECT_EQ(after, before) << row.label << ": a file was made or changed";
  }
}

}  // namespace
