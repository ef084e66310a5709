#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/dir_listings.h"
#include "host/failure_codes.h"
#include "support/temp_dir.h"

namespace {

// Clocks for the settled rule: an hour after every directory the test made,
// and the moment itself, when every such directory has just changed.
time_t AnHourLater() { return std::time(nullptr) + 3600; }
time_t RightNow() { return std::time(nullptr); }

// The candidates a lookup of `wanted` in `directory` weighs, in order, from
// a kept listing when there is one; "<N>" when the read fails with N.
std::vector<std::string> Candidates(const std::string& directory, const std::string& wanted) {
  ListingMatches matches;
  if (!MatchKeptListing(directory.c_str(), ShortText<>(wanted), matches)) {
    uint16_t failure = ReadListing(directory.c_str(), ShortText<>(wanted), matches);
    if (failure != 0) return {"<" + std::to_string(failure) + ">"};
  }
  std::vector<std::string> names;
  for (const char* name = matches.Next(); name != nullptr; name = matches.Next()) {
    names.push_back(name);
  }
  return names;
}

class DirListings : public ::testing::Test {
 protected:
  void SetUp() override { ResetDirListings(); }
  void TearDown() override { ResetDirListings(); }

  // A directory `name` holding an empty file for each of `entries`, last
  // modified an hour ago, as a download area would be: any change the test
  // makes later gives it other times, however coarse the file system's clock.
  std::string MakeArea(const std::string& name, const std::vector<std::string>& entries) {
    dir_.MakeDir(name);
    for (const std::string& entry : entries) dir_.Write(name + "/" + entry, "");
    std::string path = dir_.At(name);
    const timespec an_hour_ago[2] = {{std::time(nullptr) - 3600, 0},
                                     {std::time(nullptr) - 3600, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), an_hour_ago, 0), 0);
    return path;
  }

  // Gives the directory at `path`, just changed, a modification time of its
  // own, some seconds after the one before. With the clock an hour ahead, a
  // directory that changed a moment ago counts as settled, which a real one
  // only does once its last change is seconds old, in another tick of the
  // file system's clock than any change after it. Without the stamp, two
  // changes within one tick (tmpfs) would leave its times as they were.
  void StampChange(const std::string& path) {
    changes_ += 10;
    const timespec stamp[2] = {{std::time(nullptr) - 3600 + changes_, 0},
                               {std::time(nullptr) - 3600 + changes_, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
  }

  TempDir dir_;
  time_t changes_ = 0;  // seconds after an hour ago of the last stamp
};

using Names = std::vector<std::string>;

TEST_F(DirListings, CandidatesAreTheEntriesOfTheFoldedKeyInByteOrder) {
  std::string area = MakeArea(
      "area", {"same", "Same", "SAME", "sAme", "ab", "Ab", "aB", "x.txt", "K\xC3\xA4se",
               "K\xC3\x84SE", "K\xC3\xBCse", "\xC3\xBC", "bad\xFF", "smile\xF0\x9F\x98\x80"});
  struct Row {
    const char* wanted;  // code page 437, as UpperText leaves a component
    Names expected;
  };
  const Row rows[] = {
      {"SAME", {"SAME", "Same", "sAme", "same"}},
      {"AB", {"Ab", "aB", "ab"}},
      {"X.TXT", {"x.txt"}},
      // The capital of a-umlaut folds; u-umlaut has no capital in UpperText.
      {"K\x8ESE", {"K\xC3\x84SE", "K\xC3\xA4se"}},
      {"K\x81SE", {"K\xC3\xBCse"}},
      {"\x81", {"\xC3\xBC"}},
      {"\x9A", {}},
      {"NOPE", {}},
      {".", {"."}},
  };
  // Names that are not code page 437 text ("bad\xFF", the smiley) have no
  // key: they are no one's candidate and disturb no other lookup.
  for (ListingClock clock : {RightNow, AnHourLater}) {
    ResetDirListings();
    SetListingClock(clock);
    for (int pass = 1; pass <= 2; ++pass) {
      for (const Row& row : rows) {
        EXPECT_EQ(Candidates(area, row.wanted), row.expected)
            << row.wanted << (clock == RightNow ? ", read anew" : ", kept") << ", pass " << pass;
      }
    }
  }
}

TEST_F(DirListings, SettledDirectoryIsReadOnceAndItsListingUsedAfterwards) {
  std::vector<std::string> entries;
  // Far more than fit the buffer of one directory read.
  for (int i = 0; i < 3000; ++i) entries.push_back("file" + std::to_string(i) + ".zip");
  std::string area = MakeArea("big", entries);
  SetListingClock(AnHourLater);
  for (int i = 0; i < 3000; i += 7) {
    ASSERT_EQ(Candidates(area, "FILE" + std::to_string(i) + ".ZIP"), Names{entries[i]});
  }
  ListingActivity activity = ListingActivitySoFar();
  EXPECT_EQ(activity.reads, 1u);
  EXPECT_EQ(activity.kept_uses, 3000u / 7);
}

TEST_F(DirListings, DirectoryThatChangedAMomentAgoIsReadAnewEachTime) {
  std::string area = MakeArea("fresh", {"one", "two"});
  SetListingClock(RightNow);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Candidates(area, "ONE"), Names{"one"});
  ListingActivity activity = ListingActivitySoFar();
  EXPECT_EQ(activity.reads, 5u);
  EXPECT_EQ(activity.kept_uses, 0u);
}

TEST_F(DirListings, ChangeAfterTheListingWasKeptIsSeen) {
  std::string area = MakeArea("area", {"one", "Two"});
  SetListingClock(AnHourLater);
  EXPECT_EQ(Candidates(area, "TWO"), Names{"Two"});
  EXPECT_EQ(Candidates(area, "TWO"), Names{"Two"});
  EXPECT_EQ(ListingActivitySoFar().kept_uses, 1u);

  dir_.Write("area/TWO", "");
  StampChange(area);
  EXPECT_EQ(Candidates(area, "TWO"), (Names{"TWO", "Two"}));
  ASSERT_EQ(unlink(dir_.At("area/Two").c_str()), 0);
  ASSERT_EQ(unlink(dir_.At("area/one").c_str()), 0);
  StampChange(area);
  EXPECT_EQ(Candidates(area, "TWO"), Names{"TWO"});
  EXPECT_EQ(Candidates(area, "ONE"), Names{});
  EXPECT_EQ(ListingActivitySoFar().reads, 3u);
}

TEST_F(DirListings, DirectoryReplacedUnderItsPathIsReadAgain) {
  std::string area = MakeArea("area", {"old"});
  SetListingClock(AnHourLater);
  EXPECT_EQ(Candidates(area, "OLD"), Names{"old"});
  ASSERT_EQ(rename(area.c_str(), dir_.At("gone").c_str()), 0);
  MakeArea("area", {"new"});
  EXPECT_EQ(Candidates(area, "OLD"), Names{});
  EXPECT_EQ(Candidates(area, "NEW"), Names{"new"});
}

TEST_F(DirListings, UnreadableDirectoryFailsTheLookup) {
  EXPECT_EQ(Candidates(dir_.At("missing"), "X"), Names{"<" + std::to_string(kFileNotFound) + ">"});
  dir_.Write("plain", "");
  EXPECT_EQ(Candidates(dir_.At("plain"), "X"), Names{"<" + std::to_string(kPathNotFound) + ">"});
}

// Many directories through a small arena: listings are dropped, those used
// longest ago first, and the rest moved together, without changing an answer.
TEST_F(DirListings, FullArenaDropsOldListingsAndKeepsAnswering) {
  std::vector<std::string> areas;
  for (int a = 0; a < 24; ++a) {
    std::vector<std::string> entries;
    for (int e = 0; e < 40; ++e)
      entries.push_back("a" + std::to_string(a) + "e" + std::to_string(e));
    areas.push_back(MakeArea("area" + std::to_string(a), entries));
  }
  // Room for three such listings (about 800 bytes each) in the entry arena.
  LimitListingStorage(2400, 1024);
  SetListingClock(AnHourLater);
  for (int round = 0; round < 3; ++round) {
    for (int a = 0; a < 24; ++a) {
      // The first area is asked each time, so it stays among the kept ones.
      ASSERT_EQ(Candidates(areas[0], "A0E1"), Names{"a0e1"}) << "round " << round << ", area " << a;
      int e = (a + round) % 40;
      std::string name = "a" + std::to_string(a) + "e" + std::to_string(e);
      std::string wanted = "A" + std::to_string(a) + "E" + std::to_string(e);
      ASSERT_EQ(Candidates(areas[a], wanted), Names{name}) << "round " << round << ", area " << a;
    }
  }
  // The first area is read once; the others, 23 in turn through two free
  // places, are dropped before they come round again and read each time.
  ListingActivity activity = ListingActivitySoFar();
  EXPECT_EQ(activity.reads, 1u + 3 * 23);
  EXPECT_EQ(activity.kept_uses, 3u * 48 - activity.reads);
}

// A directory larger than the whole arena is not kept; its lookups are still
// answered, from the entries they ask for, until not even those fit.
TEST_F(DirListings, DirectoryTooLargeToKeepIsAnsweredFromItsWantedEntries) {
  std::vector<std::string> entries = {"ab", "Ab", "aB", "AB"};
  for (int e = 0; e < 300; ++e) entries.push_back("entry" + std::to_string(e));
  std::string area = MakeArea("huge", entries);
  LimitListingStorage(1024, 64);
  SetListingClock(AnHourLater);
  EXPECT_EQ(Candidates(area, "ENTRY299"), Names{"entry299"});
  EXPECT_EQ(Candidates(area, "AB"), (Names{"AB", "Ab", "aB", "ab"}));
  EXPECT_EQ(ListingActivitySoFar().reads, 2u);
  // The path and three of the four candidates (ten bytes each) fit, the
  // fourth does not.
  LimitListingStorage(area.size() + 35, 64);
  EXPECT_EQ(Candidates(area, "AB"), Names{"<" + std::to_string(kGeneralFailure) + ">"});
}

}  // namespace
