// SPDX-License-Identifier: MIT
#include "replacement/replacement.h"

#include <cstring>

#include "gtest/gtest.h"
#include "replacement/replacement_name.h"

namespace {

using Kind = HostWriteTarget::Kind;

// A write target as the host saw it: its kind, links and whether a mount
// stands over it.
HostWriteTarget Seen(Kind kind, uint64_t links, bool mount_point) {
  // Sets the three fields that WhyNotReplacedWhole reads.
  HostWriteTarget target;
  target.kind = kind;
  target.links = links;
  target.mount_point = mount_point;
  return target;
}

// A directory's entry as the host saw it.
HostListedEntry Entry(const char* name, bool plain_file, bool this_users, uint64_t links) {
  HostListedEntry entry;
  // strcpy checks no length, so the name and its NUL must fit the entry's name field.
  std::strcpy(entry.name, name);
  entry.plain_file = plain_file;
  entry.this_users = this_users;
  entry.links = links;
  return entry;
}

TEST(Replacement, WritesInPlaceWhatNoNewFileCanReplace) {
  struct Row {
    const char* what;
    HostWriteTarget seen;
    InPlaceReason reason;
  };
  // A link count of 0 means the host could not tell; only a count above 1 keeps a file in place.
  // The row with 3 links on a mount point fixes the order of the two checks, since both reasons
  // apply to it.
  const Row rows[] = {
      {"a new report", Seen(Kind::kNew, 1, false), InPlaceReason::kNone},
      {"a file with one name", Seen(Kind::kRegular, 1, false), InPlaceReason::kNone},
      {"a file whose names are not told", Seen(Kind::kRegular, 0, false), InPlaceReason::kNone},
      {"a file with a second hard link", Seen(Kind::kRegular, 2, false), InPlaceReason::kLinked},
      {"a mount point", Seen(Kind::kRegular, 1, true), InPlaceReason::kMountPoint},
      // The rename fails over a mount point, whatever else holds the file.
      {"a linked mount point", Seen(Kind::kRegular, 3, true), InPlaceReason::kMountPoint},
      {"a FIFO", Seen(Kind::kFifo, 1, false), InPlaceReason::kFifo},
      {"a device", Seen(Kind::kDevice, 1, false), InPlaceReason::kDevice},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WhyNotReplacedWhole(row.seen), row.reason) << row.what;
  }
}

TEST(Replacement, TellsWhyACreationGaveWay) {
  struct Row {
    Kind kind;
    bool directory_takes_new_files;
    InPlaceReason reason;
  };
  // Both values of the flag give the same reason for a new report; only an existing file in a
  // directory that takes new files gets as far as its attributes.
  const Row rows[] = {
      {Kind::kNew, false, InPlaceReason::kDirectoryRefuses},
      {Kind::kNew, true, InPlaceReason::kDirectoryRefuses},
      {Kind::kRegular, false, InPlaceReason::kDirectoryRefuses},
      {Kind::kRegular, true, InPlaceReason::kAttributesNotKept},
  };
  for (const Row& row : rows) {
    // The kind is cast for the message because a scoped enum does not turn into a number by
    // itself.
    EXPECT_EQ(WhyCreationGaveWay(row.kind, row.directory_takes_new_files), row.reason)
        << static_cast<int>(row.kind) << " " << row.directory_takes_new_files;
  }
}

TEST(Replacement, SweepsOnlyPlainFilesOfThisUserUnderTheMark) {
  char mine[kReplacementNameSize], another_reports[kReplacementNameSize];
  MakeReplacementName("TOP.ANS", 12345, mine);
  // The same seed gives both names the same eight letters, so only the entry part can tell them
  // apart.
  MakeReplacementName("TOPDL.ANS", 12345, another_reports);
  struct Row {
    HostListedEntry seen;
    bool may_be_leftover;
  };
  // The first row meets every condition, and each later row changes just one argument of it, so a
  // wrong result points to the condition that failed.
  const Row rows[] = {
      {Entry(mine, true, true, 1), true},
      {Entry(mine, false, true, 1), false},            // a directory, a link
      {Entry(mine, true, false, 1), false},            // another user's
      {Entry(mine, true, true, 2), false},             // a name of another file
      {Entry(mine, true, true, 0), false},             // unlinked meanwhile
      {Entry(another_reports, true, true, 1), false},  // another report's
      {Entry(".TOP.ANS.old", true, true, 1), false},   // a person's
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MayBeLeftover(row.seen, "TOP.ANS"), row.may_be_leftover)
        << row.seen.name << " plain " << row.seen.plain_file << " mine " << row.seen.this_users
        << " links " << row.seen.links;
  }
}

TEST(Replacement, GivesOneTurnAtATime) {
  ReplacementTurn turn;
  EXPECT_FALSE(turn.Taken());
  EXPECT_TRUE(turn.Take());
  EXPECT_TRUE(turn.Taken());
  // A refused Take leaves the turn as it was. The turn is a flag and not a count, so the single
  // Release below frees it although Take was called twice.
  EXPECT_FALSE(turn.Take());
  turn.Release();
  EXPECT_FALSE(turn.Taken());
  EXPECT_TRUE(turn.Take());
}

}  // namespace
