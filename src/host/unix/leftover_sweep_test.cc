// SPDX-License-Identifier: MIT
// The removal of a killed run's new file under the report's fixed name:
// the file looked at goes only while no live run holds it and it is still
// the one under that name. Every run names its new file so, one after
// another, so between the look and the removal the name may have passed to
// another run's file. (It may also pass between the removal's own open and
// its lock, which a test cannot stage from outside: the removal looks at
// the name once more after the lock for that.)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "host/host.h"
#include "support/temp_dir.h"

namespace {

constexpr char kFixed[] = ".TOP.ANS.korvenal-new";

struct SweepCase {
  const char* what;
  // Done between the look at the entry and its removal.
  void (*meanwhile)(const TempDir& dir);
  bool held_locked;  // the file looked at, by a live run
  const char* left;  // what the fixed name holds afterwards; nullptr: nothing
};

const SweepCase kCases[] = {
    {"a killed run's file", [](const TempDir&) {}, false, nullptr},
    {"a live run's file, held locked", [](const TempDir&) {}, true, "left\n"},
    {"renamed over the report since, and the name another run's now",
     [](const TempDir& dir) {
       ASSERT_EQ(std::rename(dir.At(kFixed).c_str(), dir.At("TOP.ANS").c_str()), 0);
       dir.Write(kFixed, "another run's\n");
     },
     false, "another run's\n"},
    {"renamed over the report since, the name free",
     [](const TempDir& dir) {
       ASSERT_EQ(std::rename(dir.At(kFixed).c_str(), dir.At("TOP.ANS").c_str()), 0);
     },
     false, nullptr},
};

TEST(SweepOfTheFixedName, RemovesOnlyAnUnheldFileStillUnderTheName) {
  for (const SweepCase& c : kCases) {
    TempDir dir;
    dir.Write("TOP.ANS", "old report\n");
    dir.Write(kFixed, "left\n");
    HostName report;
    std::snprintf(report.path, sizeof report.path, "%s", dir.At("TOP.ANS").c_str());
    HostWriteTarget target;
    ASSERT_EQ(HostLookAtWriteTarget(report, target), 0) << c.what;
    HostListedEntry entry;
    std::memcpy(entry.name, kFixed, sizeof kFixed);
    ASSERT_TRUE(HostLookAtEntry(target, entry)) << c.what;
    EXPECT_TRUE(entry.plain_file) << c.what;
    int held = c.held_locked ? open(dir.At(kFixed).c_str(), O_RDONLY) : -1;
    if (held >= 0) {
      ASSERT_EQ(flock(held, LOCK_EX), 0) << c.what;
    }
    c.meanwhile(dir);
    HostRemoveUnheld(target, entry);
    if (held >= 0) close(held);
    HostLetGoOfWriteTarget(target);
    struct stat seen;
    bool there = lstat(dir.At(kFixed).c_str(), &seen) == 0;
    EXPECT_EQ(there, c.left != nullptr) << c.what;
    if (there && c.left != nullptr) {
      EXPECT_EQ(ReadWholeFile(dir.At(kFixed)), c.left) << c.what;
    }
  }
}

}  // namespace
