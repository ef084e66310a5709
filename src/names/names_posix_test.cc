// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"
#include "host/unix/files_testing.h"
#include "host/unix/unix_host.h"
#include "names/dir_listings.h"
#include "names/dir_listings_testing.h"
#include "names/drive_map.h"
#include "names/names.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// The DOS form of a host path: backslashes, behind a drive letter.
std::string DosForm(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "C:" + path;
}

// For its scope, files are opened to read as where /proc is not the
// system's, when `without` says so.
class OpenedWithoutProc {
 public:
  explicit OpenedWithoutProc(bool without) { OpenToReadAsWithoutProc(without); }
  ~OpenedWithoutProc() { OpenToReadAsWithoutProc(false); }
  OpenedWithoutProc(const OpenedWithoutProc&) = delete;
  OpenedWithoutProc& operator=(const OpenedWithoutProc&) = delete;
};

const char* ProcLabel(bool without) { return without ? ", without /proc" : ""; }

class HostNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    dir_.Write("Docs/readme.txt", "");
    dir_.Write("Docs/Sub/deep.txt", "");
    for (const char* name : {"Same", "SAME", "same", "aB", "Ab", "ab"}) {
      dir_.Write(std::string("cases/") + name, "");
    }
    dir_.Write("umlaut/K\xC3\xA4se.txt", "");  // "Käse.txt" in UTF-8
  }
  // Later tests name "C:" drives of their own.
  void TearDown() override { ResetDriveMap(); }

  // Resolves `name`; "<3>" and the like when it fails.
  static std::string Resolve(const std::string& name) {
    HostName host;
    uint16_t failure = ResolveHostName(ShortText<>(name), host);
    return failure == 0 ? std::string(host.path) : "<" + std::to_string(failure) + ">";
  }

  TempDir dir_;
};

TEST_F(HostNames, AbsoluteDosNamesFindTheirHostEntries) {
  struct Row {
    const char* label;
    std::string dos;       // behind the temporary directory's DOS form
    std::string expected;  // inside the temporary directory
  };
  const Row rows[] = {
      {"exact spelling", "\\Docs\\readme.txt", "Docs/readme.txt"},
      {"upper case finds lower case", "\\DOCS\\README.TXT", "Docs/readme.txt"},
      {"every component folded", "\\docs\\SUB\\Deep.Txt", "Docs/Sub/deep.txt"},
      {"forward slashes", "/DOCS/README.TXT", "Docs/readme.txt"},
      {"mixed and doubled separators", "\\DOCS/\\README.TXT", "Docs/readme.txt"},
      {"exact spelling wins, capitals", "\\cases\\SAME", "cases/SAME"},
      {"exact spelling wins, small", "\\cases\\same", "cases/same"},
      {"first case match in byte order", "\\CASES\\AB", "cases/Ab"},
      {"exact among case matches", "\\CASES\\aB", "cases/aB"},
      {"created file keeps its spelling", "\\DOCS\\NEW.TXT", "Docs/NEW.TXT"},
      {"capital A-umlaut finds the small one", "\\UMLAUT\\K\x8ESE.TXT", "umlaut/K\xC3\xA4se.txt"},
      {"a-umlaut spelled exactly", "\\umlaut\\K\x84se.txt", "umlaut/K\xC3\xA4se.txt"},
      {"created name in UTF-8", "\\UMLAUT\\\x8E.TXT", "umlaut/\xC3\x84.TXT"},
      {"missing directory on the way", "\\NOPE\\FILE.TXT", "<3>"},
  };
  // Each directory read anew, then from the listings kept on the first pass.
  for (bool kept : {false, true}) {
    ResetDirListings();
    for (int pass = 1; pass <= 2; ++pass) {
      for (const Row& row : rows) {
        if (!kept) ResetDirListings();
        std::string expected = row.expected[0] == '<' ? row.expected : dir_.At(row.expected);
        EXPECT_EQ(Resolve(DosForm(dir_.path()) + row.dos), expected)
            << row.label << (kept ? ", kept" : ", read anew") << ", pass " << pass;
      }
    }
  }
  ResetDirListings();
  // The drive letter is optional in front of an absolute name.
  EXPECT_EQ(Resolve(DosForm(dir_.path()).substr(2) + "\\DOCS\\README.TXT"),
            dir_.At("Docs/readme.txt"));
}

TEST_F(HostNames, RelativeNamesStartInTheCurrentDirectory) {
  ScopedWorkingDirectory here(dir_.path());
  struct Row {
    const char* name;
    const char* expected;
  };
  const Row rows[] = {
      {"C:DOCS\\README.TXT", "Docs/readme.txt"},
      {"c:docs\\readme.txt", "Docs/readme.txt"},
      {"DOCS\\SUB\\DEEP.TXT", "Docs/Sub/deep.txt"},
      {"C:NEW.TXT", "NEW.TXT"},
      {"NOPE\\FILE.TXT", "<3>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Resolve(row.name), row.expected) << row.name;
  }
}

TEST_F(HostNames, NulAndConNameTheNullDeviceAndTheTerminal) {
  ScopedWorkingDirectory here(dir_.path());
  struct Row {
    const char* name;
    const char* expected;
  };
  const Row rows[] = {
      {"NUL", "/dev/null"},
      {"nul", "/dev/null"},
      {"C:\\BBS\\NuL", "/dev/null"},
      {"C:NUL", "/dev/null"},
      {"DOCS/NUL", "/dev/null"},
      {"CON", "/dev/tty"},
      {"con", "/dev/tty"},
      {"C:\\BBS\\Con", "/dev/tty"},
      {"NULL", "NULL"},
      {"NUL.TXT", "NUL.TXT"},
      {"XCON", "XCON"},
      {"NUL\\FILE", "<3>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Resolve(row.name), row.expected) << row.name;
  }
}

TEST_F(HostNames, MappedDriveLettersResolveBelowTheirDirectory) {
  ScopedWorkingDirectory here(dir_.path());
  dir_.Write("srv/Files/Docs/descript.ion", "");
  ASSERT_EQ(MapDrive('c', dir_.At("srv") + "/"), DriveMapping::kMapped);
  ASSERT_EQ(MapDrive('D', "srv/Files"), DriveMapping::kMapped);
  struct Row {
    std::string name;
    std::string expected;
  };
  const std::string below_c = dir_.At("srv/Files/Docs/");
  const Row rows[] = {
      {"C:\\FILES\\DOCS\\DESCRIPT.ION", below_c + "descript.ion"},
      {"c:\\files\\docs\\descript.ion", below_c + "descript.ion"},
      {"C:FILES\\DOCS\\DESCRIPT.ION", below_c + "descript.ion"},
      {"c:/Files/Docs/DESCRIPT.ION", below_c + "descript.ion"},
      {"C:\\FILES\\DOCS\\NEW.ANS", below_c + "NEW.ANS"},
      {"C:\\NOPE\\X", "<3>"},
      {"D:\\DOCS\\DESCRIPT.ION", "srv/Files/Docs/descript.ion"},
      {"d:docs/descript.ion", "srv/Files/Docs/descript.ion"},
      {"C:\\BBS\\NUL", "/dev/null"},
      // Unmapped letters keep the host's rule: the letter is dropped.
      {"E:DOCS\\README.TXT", "Docs/readme.txt"},
      {DosForm(dir_.path()).replace(0, 1, "F") + "\\DOCS\\README.TXT", dir_.At("Docs/readme.txt")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Resolve(row.name), row.expected) << row.name;
  }
}

TEST(DriveMap, MapsEachLetterOnceAndOnlyToADirectory) {
  TempDir dir;
  dir.Write("file", "");
  ResetDriveMap();
  EXPECT_EQ(MapDrive('C', dir.At("file")), DriveMapping::kNotADirectory);
  EXPECT_EQ(MapDrive('C', dir.At("missing")), DriveMapping::kNotADirectory);
  EXPECT_EQ(MapDrive('C', ""), DriveMapping::kNotADirectory);
  EXPECT_EQ(MapDrive('1', dir.path()), DriveMapping::kNotADirectory);
  EXPECT_EQ(MapDrive('C', std::string(kMaxDriveDirectory + 1, 'x')), DriveMapping::kTooLong);
  EXPECT_EQ(MappedDriveDirectory('C'), nullptr);
  EXPECT_EQ(MapDrive('C', dir.path() + "//"), DriveMapping::kMapped);
  EXPECT_EQ(MapDrive('c', "/"), DriveMapping::kAlreadyMapped);
  EXPECT_EQ(MappedDriveDirectory('c'), dir.path());
  EXPECT_EQ(MapDrive('Z', "/"), DriveMapping::kMapped);
  EXPECT_STREQ(MappedDriveDirectory('z'), "");
  // A backslash is part of a POSIX name, also at the end.
  dir.MakeDir("files\\");
  EXPECT_EQ(MapDrive('B', dir.At("files\\")), DriveMapping::kMapped);
  EXPECT_EQ(MappedDriveDirectory('b'), dir.At("files\\"));
  ResetDriveMap();
  EXPECT_EQ(MappedDriveDirectory('C'), nullptr);
}

// A name that leads to no file keeps the reason and the path as far as the
// lookup or the open got, for a check to show; the open is the run's own.
TEST_F(HostNames, AFailedLookupOrOpenKeepsTheHostsReason) {
  ScopedWorkingDirectory here(dir_.path());
  dir_.MakeDir("empty");
  dir_.MakeDir("shut");
  ASSERT_EQ(symlink("loop2", dir_.At("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir_.At("loop2").c_str()), 0);
  struct Row {
    std::string name;
    uint16_t failure;
    NameFailure why;
    bool resolved;
    std::string path;
  };
  const Row rows[] = {
      {"C:DOCS\\README.TXT", 0, NameFailure::kNone, true, "Docs/readme.txt"},
      {"C:EMPTY\\DESCRIPT.ION", kFileNotFound, NameFailure::kFileNotFound, true,
       "empty/DESCRIPT.ION"},
      {"C:NONE\\DESCRIPT.ION", kPathNotFound, NameFailure::kPathNotFound, false, ""},
      {"C:LOOP1\\DESCRIPT.ION", kPathNotFound, NameFailure::kLinkLoop, false, "loop1/"},
      {"C:DOCS\\README.TXT\\X", kPathNotFound, NameFailure::kNotADirectory, false,
       "Docs/readme.txt/"},
      {"C:" + std::string(130, '\x84'), kPathNotFound, NameFailure::kTooLong, false, ""},
      {"C:DOCS", kAccessDenied, NameFailure::kNotAFile, true, "Docs"},
  };
  for (bool without_proc : {false, true}) {
    OpenedWithoutProc mode(without_proc);
    for (const Row& row : rows) {
      HostHandle handle;
      HandleKind kind;
      uint16_t failure = OpenByName(ShortText<>(row.name), handle, kind);
      if (failure == 0) HostClose(handle, Transfer::kRead);
      EXPECT_EQ(failure, row.failure) << row.name << ProcLabel(without_proc);
      EXPECT_EQ(LastReadOpen.failure, row.why) << row.name << ProcLabel(without_proc);
      EXPECT_EQ(LastReadOpen.resolved, row.resolved) << row.name << ProcLabel(without_proc);
      EXPECT_EQ(LastReadOpen.path, row.path) << row.name << ProcLabel(without_proc);
    }
    // A directory that may not be searched, for users whom its mode binds.
    if (geteuid() != 0) {
      chmod(dir_.At("shut").c_str(), 0);
      HostHandle handle;
      HandleKind kind;
      EXPECT_EQ(OpenByName(ShortText<>("C:SHUT\\DESCRIPT.ION"), handle, kind), kAccessDenied);
      EXPECT_EQ(LastReadOpen.failure, NameFailure::kNoAccess) << ProcLabel(without_proc);
      EXPECT_EQ(std::string(LastReadOpen.path), "shut/") << ProcLabel(without_proc);
      chmod(dir_.At("shut").c_str(), 0755);
    }
  }
}

// A directory that there is no room to list fails the lookup for that
// reason, not for whatever the look before the read left behind.
TEST_F(HostNames, ALookupWithoutRoomForTheListingSaysSo) {
  ScopedWorkingDirectory here(dir_.path());
  dir_.Write("sub/abc", "");
  LimitListingStorage(4);
  HostName host;
  EXPECT_NE(ResolveHostName(ShortText<>("C:SUB\\ABC"), host), 0);
  EXPECT_EQ(host.failure, NameFailureFromPosixError(ENOMEM));
  ResetDirListings();
}

// What an open to read made of a name: its failure, what the lookup kept of
// it, and the bytes of the file it opened.
struct ReadOutcome {
  uint16_t failure = 0;
  NameFailure why = NameFailure::kNone;
  bool resolved = false;
  bool device = false;
  std::string path;
  std::string bytes;
};

bool operator==(const ReadOutcome& a, const ReadOutcome& b) {
  return a.failure == b.failure && a.why == b.why && a.resolved == b.resolved &&
         a.device == b.device && a.path == b.path && a.bytes == b.bytes;
}

std::ostream& operator<<(std::ostream& out, const ReadOutcome& o) {
  return out << "{" << o.failure << ", why " << static_cast<int>(o.why) << ", "
             << (o.resolved ? "resolved" : "unresolved") << (o.device ? ", device" : "") << ", \""
             << o.path << "\", \"" << o.bytes << "\"}";
}

std::string BytesOf(HostHandle handle, HandleKind kind) {
  if (kind != HandleKind::kRegularFile) return "";
  char bytes[64];
  size_t got = 0;
  return HostRead(handle, bytes, sizeof bytes, got) == 0 ? std::string(bytes, got) : "<read>";
}

// The run's own open of `name`.
ReadOutcome OpenToRead(const std::string& name) {
  HostHandle handle;
  HandleKind kind;
  ReadOutcome outcome;
  outcome.failure = OpenByName(ShortText<>(name), handle, kind);
  if (outcome.failure == 0) {
    outcome.bytes = BytesOf(handle, kind);
    HostClose(handle, Transfer::kRead);
  }
  outcome.why = LastReadOpen.failure;
  outcome.resolved = LastReadOpen.resolved;
  outcome.device = LastReadOpen.device;
  outcome.path = LastReadOpen.path;
  return outcome;
}

// The same name looked up component by component, then looked at and opened
// by the host path found as the run's open does: a regular file, or the
// device that the name designates.
ReadOutcome WalkThenOpen(const std::string& name) {
  HostName host;
  ReadOutcome outcome;
  outcome.failure = ResolveHostName(ShortText<>(name), host);
  outcome.resolved = host.resolved;
  outcome.device = host.device;
  outcome.path = host.path;
  outcome.why = host.failure;
  if (outcome.failure != 0) return outcome;
  struct stat info;
  if (stat(host.path, &info) != 0) {
    outcome.failure = FailureFromPosixError(errno, Transfer::kRead);
    outcome.why = NameFailureFromPosixError(errno);
    return outcome;
  }
  if (!host.device && !S_ISREG(info.st_mode)) {
    outcome.failure = kAccessDenied;
    outcome.why = NameFailure::kNotAFile;
    return outcome;
  }
  int descriptor = open(host.path, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) {
    outcome.failure = FailureFromPosixError(errno, Transfer::kRead);
    outcome.why = NameFailureFromPosixError(errno);
    return outcome;
  }
  if (S_ISREG(info.st_mode)) {
    char bytes[64];
    ssize_t got = read(descriptor, bytes, sizeof bytes);
    outcome.bytes = got >= 0 ? std::string(bytes, static_cast<size_t>(got)) : "<read>";
  }
  close(descriptor);
  return outcome;
}

// An open tries the name as spelled in one look before it walks the
// components; whichever way it goes, it ends where the walk ends.
TEST_F(HostNames, OpenAsSpelledEndsWhereTheComponentWalkEnds) {
  ScopedWorkingDirectory here(dir_.path());
  dir_.Write("Files/Area/descript.ion", "exact");
  dir_.Write("Files/Area/Descript.ion", "capital");
  dir_.Write("Files/Area/NUL", "a file called NUL");
  dir_.Write("Files/Other/DESCRIPT.ION", "other");
  dir_.Write("srv/Files/Area/descript.ion", "mapped");
  ASSERT_EQ(symlink("Files/Area", dir_.At("link").c_str()), 0);
  ASSERT_EQ(symlink("descript.ion", dir_.At("Files/Area/pointer").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir_.At("Files/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.At("Files/Area/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", dir_.At("Files/Area/zero").c_str()), 0);
  ASSERT_EQ(MapDrive('D', "srv"), DriveMapping::kMapped);
  struct Row {
    const char* label;
    std::string name;
    std::string expected;  // the bytes read, or the failure code in <>
  };
  const Row rows[] = {
      {"exact", "C:Files\\Area\\descript.ion", "exact"},
      {"exact, forward and doubled separators", "Files//Area/\\descript.ion", "exact"},
      {"exact, absolute", DosForm(dir_.path()) + "\\Files\\Area\\descript.ion", "exact"},
      {"first component folded", "C:FILES\\Area\\descript.ion", "exact"},
      {"middle component folded", "C:Files\\AREA\\descript.ion", "exact"},
      {"last component folded", "C:Files\\Area\\DESCRIPT.ION", "capital"},
      {"every component folded", "C:files\\area\\DESCRIPT.ion", "capital"},
      {"exact beside a folded twin", "C:Files\\Area\\Descript.ion", "capital"},
      {"code page 437, exact", "C:umlaut\\K\x84se.txt", ""},
      {"code page 437, folded", "C:UMLAUT\\K\x8ESE.TXT", ""},
      {"mapped drive, exact", "D:\\Files\\Area\\descript.ion", "mapped"},
      {"mapped drive, folded", "D:FILES\\AREA\\DESCRIPT.ION", "mapped"},
      {"mapped drive, no root", "D:Files\\Area\\descript.ion", "mapped"},
      {"NUL over a file of that name", "C:Files\\Area\\NUL", ""},
      {"nul, folded", "C:FILES\\AREA\\nul", ""},
      {"link on the way, exact", "C:link\\descript.ion", "exact"},
      {"link on the way, folded", "C:LINK\\descript.ion", "exact"},
      {"link as the last component", "C:Files\\Area\\pointer", "exact"},
      {"link as the last component, folded", "C:FILES\\AREA\\POINTER", "exact"},
      {"dangling link", "C:Files\\dangling", "<2>"},
      {"parent component", "C:Files\\Area\\..\\Other\\DESCRIPT.ION", "other"},
      {"missing directory", "C:Files\\Nope\\descript.ion", "<3>"},
      {"missing last component", "C:Files\\Area\\missing.ion", "<2>"},
      {"a file where a directory goes", "C:Files\\Area\\descript.ion\\x", "<3>"},
      {"a directory to read", "C:Files\\Area", "<5>"},
      {"a FIFO", "C:Files\\Area\\fifo", "<5>"},
      {"a link to a device", "C:FILES\\AREA\\ZERO", "<5>"},
  };
  // Each name found from fresh listings, then from those kept on the way;
  // opened as this machine opens, and as where /proc is not the system's.
  for (bool without_proc : {false, true}) {
    OpenedWithoutProc mode(without_proc);
    for (bool kept : {false, true}) {
      ResetDirListings();
      for (const Row& row : rows) {
        if (!kept) ResetDirListings();
        ReadOutcome walked = WalkThenOpen(row.name);
        ReadOutcome opened = OpenToRead(row.name);
        EXPECT_EQ(opened, walked) << row.label << (kept ? ", kept" : ", read anew")
                                  << ProcLabel(without_proc);
        std::string got =
            opened.failure == 0 ? opened.bytes : "<" + std::to_string(opened.failure) + ">";
        EXPECT_EQ(got, row.expected) << row.label << ProcLabel(without_proc);
      }
    }
  }
  // A name spelled as the tree is needs no listing, not even a kept one,
  // once a lookup has found a name as spelled again after one that was not.
  ResetNames();
  ASSERT_EQ(OpenToRead("C:FILES\\AREA\\DESCRIPT.ION").failure, 0);
  ASSERT_EQ(OpenToRead("C:Files\\Area\\descript.ion").failure, 0);
  ListingActivity before = ListingActivitySoFar();
  ASSERT_GT(before.reads, 0u);
  ASSERT_GT(before.kept_uses, 0u);
  ASSERT_EQ(OpenToRead("C:Files\\Other\\DESCRIPT.ION").failure, 0);
  EXPECT_EQ(ListingActivitySoFar().reads, before.reads);
  EXPECT_EQ(ListingActivitySoFar().kept_uses, before.kept_uses);
}

// Names opened one after another through the same directories, as a
// list's lines name areas of one parent: a kept listing is looked at when
// the names come to it and taken as it was while the names that follow go
// through it. A change between two names that leaves a name leading
// nowhere under the listing as it was makes that name look again, so each
// name ends as a lookup that looks at every listing first (WalkThenOpen,
// after it) ends.
TEST_F(HostNames, NamesThatFollowThroughADirectoryTakeItsListingOnTrust) {
  ScopedWorkingDirectory here(dir_.path());
  const timespec an_hour_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  // Each change below gives files/ other times, however coarse the clock.
  auto settle = [&] {
    for (const char* directory : {".", "files"}) {
      ASSERT_EQ(utimensat(AT_FDCWD, dir_.At(directory).c_str(), an_hour_ago, 0), 0);
    }
  };
  auto prime = [&] {
    ResetNames();
    for (int area = 1; area <= 4; ++area) {
      std::string number = std::to_string(area);
      dir_.Write("files/area" + number + "/descript.ion", number);
    }
    dir_.Write("other/x/descript.ion", "x");
    settle();
    ASSERT_EQ(OpenToRead("C:FILES\\AREA1\\DESCRIPT.ION").bytes, "1");
  };

  // No look while the names go through ".", files/ and other/ in turn; one
  // at files/ once a name went elsewhere in between.
  prime();
  unsigned looks = ListingActivitySoFar().looks;
  EXPECT_EQ(OpenToRead("C:FILES\\AREA2\\DESCRIPT.ION").bytes, "2");
  EXPECT_EQ(ListingActivitySoFar().looks, looks) << "files/ after files/";
  EXPECT_EQ(OpenToRead("C:OTHER\\X\\DESCRIPT.ION").bytes, "x");
  EXPECT_EQ(ListingActivitySoFar().looks, looks) << ". after .";
  EXPECT_EQ(OpenToRead("C:FILES\\AREA3\\DESCRIPT.ION").bytes, "3");
  EXPECT_EQ(ListingActivitySoFar().looks, looks + 1) << "files/ after other/";
  // A name opened as spelled, with no lookup, counts as a name all the same:
  // the directories it went through are not known.
  EXPECT_EQ(OpenToRead("C:files\\area1\\descript.ion").bytes, "1");
  EXPECT_EQ(OpenToRead("C:other\\x\\descript.ion").bytes, "x");
  looks = ListingActivitySoFar().looks;
  EXPECT_EQ(OpenToRead("C:FILES\\AREA2\\DESCRIPT.ION").bytes, "2");
  // ".", files/ and area2/, kept since the first name of area2.
  EXPECT_EQ(ListingActivitySoFar().looks, looks + 3)
      << ". and files/ after a name opened as spelled";

  struct Row {
    const char* label;
    void (*change)(const TempDir& dir);
    const char* name;
    std::string expected;  // the bytes read, or the failure code in <>
  };
  const Row rows[] = {
      {"renamed to another spelling",
       [](const TempDir& dir) {
         ASSERT_EQ(rename(dir.At("files/area2").c_str(), dir.At("files/Area2").c_str()), 0);
       },
       "C:FILES\\AREA2\\DESCRIPT.ION", "2"},
      {"added", [](const TempDir& dir) { dir.Write("files/area5/descript.ion", "5"); },
       "C:FILES\\AREA5\\DESCRIPT.ION", "5"},
      {"removed",
       [](const TempDir& dir) {
         ASSERT_EQ(rename(dir.At("files/area3").c_str(), dir.At("files/gone").c_str()), 0);
       },
       "C:FILES\\AREA3\\DESCRIPT.ION", "<3>"},
      {"replaced by a FIFO",
       [](const TempDir& dir) {
         ASSERT_EQ(rename(dir.At("files/area4").c_str(), dir.At("files/gone").c_str()), 0);
         ASSERT_EQ(mkdir(dir.At("files/AREA4").c_str(), 0755), 0);
         ASSERT_EQ(mkfifo(dir.At("files/AREA4/descript.ion").c_str(), 0644), 0);
       },
       "C:FILES\\AREA4\\DESCRIPT.ION", "<5>"},
      {"the directory replaced under its path",
       [](const TempDir& dir) {
         ASSERT_EQ(rename(dir.At("files").c_str(), dir.At("old").c_str()), 0);
         dir.Write("files/AREA2/DESCRIPT.ION", "new 2");
       },
       "C:FILES\\AREA2\\DESCRIPT.ION", "new 2"},
  };
  for (const Row& row : rows) {
    prime();
    ASSERT_EQ(system(("rm -rf '" + dir_.At("files/gone") + "' '" + dir_.At("old") + "'").c_str()),
              0);
    settle();
    row.change(dir_);
    ReadOutcome opened = OpenToRead(row.name);
    std::string got =
        opened.failure == 0 ? opened.bytes : "<" + std::to_string(opened.failure) + ">";
    EXPECT_EQ(got, row.expected) << row.label;
    EXPECT_EQ(opened, WalkThenOpen(row.name)) << row.label;
    ASSERT_EQ(system(("rm -rf '" + dir_.At("files") + "'").c_str()), 0);
  }
}

TEST_F(HostNames, OpenToWriteCreatesTheFileAsSpelled) {
  HostHandle handle;
  HandleKind kind;
  HostName host;
  ASSERT_EQ(
      ResolveHostName(ShortText<>(DosForm(dir_.path()) + "\\DOCS\\TOP.ANS"), host, NameUse::kWrite),
      0);
  HostWriteTarget target;
  ASSERT_EQ(HostLookAtWriteTarget(host, target), 0);
  EXPECT_EQ(HostOpenInPlace(target, InPlaceOpen::kTruncating, handle, kind), 0);
  HostLetGoOfWriteTarget(target);
  size_t put = 0;
  EXPECT_EQ(HostWrite(handle, "report", 6, put), 0);
  EXPECT_EQ(HostClose(handle, Transfer::kWrite), 0);
  EXPECT_EQ(ReadWholeFile(dir_.At("Docs/TOP.ANS")), "report");

  // Opened again under another spelling, it is the same file.
  ASSERT_EQ(OpenByName(ShortText<>(DosForm(dir_.path()) + "\\docs\\top.ans"), handle, kind), 0);
  char bytes[16];
  size_t got = 0;
  EXPECT_EQ(HostRead(handle, bytes, sizeof bytes, got), 0);
  EXPECT_EQ(std::string(bytes, got), "report");
  EXPECT_EQ(HostClose(handle, Transfer::kRead), 0);
}

}  // namespace

namespace {

// A directory's listing is kept between lookups: the answers from it are
// those of a fresh read, and a change made after it was read is seen.
TEST(HostNameListings, KeptListingsAnswerAsFreshOnesAndSeeLaterChanges) {
  ResetProgramState();
  TempDir dir;
  for (const char* name : {"area/descript.ion", "area/Same", "area/same", "area/sub/x"}) {
    dir.Write(name, "");
  }
  std::string area = dir.At("area");
  // Last changed an hour ago, so that the later change gives it other times
  // however coarse the file system's clock is.
  const timespec an_hour_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, area.c_str(), an_hour_ago, 0), 0);
  auto resolve = [&](const std::string& behind_area) {
    HostName host;
    uint16_t failure = ResolveHostName(ShortText<>("C:" + area + behind_area), host);
    return failure == 0 ? std::string(host.path) : "<" + std::to_string(failure) + ">";
  };
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass == 1 ? "listings read" : "listings kept");
    EXPECT_EQ(resolve("\\DESCRIPT.ION"), area + "/descript.ion");
    EXPECT_EQ(resolve("\\same"), area + "/same");
    EXPECT_EQ(resolve("\\SAME"), area + "/Same");
    EXPECT_EQ(resolve("\\SUB\\..\\SUB\\.\\X"), area + "/sub/../sub/./x");
  }
  // Read once each: area, area/sub/.. and area/sub/../sub/. (the paths as
  // built); the second pass reads nothing.
  EXPECT_EQ(ListingActivitySoFar().reads, 3u);
  dir.Write("area/files.bbs", "");
  EXPECT_EQ(resolve("\\FILES.BBS"), area + "/files.bbs");
  ResetProgramState();
}

// The start of a run forgets the listings an earlier one kept: none of them
// answers, and what the last open made of its name is gone.
TEST(HostNameListings, ResetNamesForgetsTheKeptListingsAndTheLastOpen) {
  ResetProgramState();
  TempDir dir;
  dir.Write("area/descript.ion", "");
  ScopedWorkingDirectory here(dir.path());
  HostHandle handle;
  HandleKind kind;
  // The current directory and area/, each read once, then kept.
  for (int pass = 1; pass <= 2; ++pass) {
    ASSERT_EQ(OpenByName(ShortText<>("C:AREA\\DESCRIPT.ION"), handle, kind), 0);
    HostClose(handle, Transfer::kRead);
  }
  ASSERT_EQ(ListingActivitySoFar().reads, 2u);
  ASSERT_EQ(ListingActivitySoFar().kept_uses, 2u);
  ResetNames();
  EXPECT_EQ(ListingActivitySoFar().reads, 0u);
  EXPECT_EQ(ListingActivitySoFar().kept_uses, 0u);
  EXPECT_EQ(LastReadOpen.path[0], '\0');
  // Read anew, not answered from the listings of before.
  ASSERT_EQ(OpenByName(ShortText<>("C:AREA\\DESCRIPT.ION"), handle, kind), 0);
  HostClose(handle, Transfer::kRead);
  EXPECT_EQ(ListingActivitySoFar().reads, 2u);
  EXPECT_EQ(ListingActivitySoFar().kept_uses, 0u);
  ResetProgramState();
}

}  // namespace
