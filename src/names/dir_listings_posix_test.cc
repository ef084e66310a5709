// SPDX-License-Identifier: MIT
#include "names/dir_listings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/failure_codes.h"
#include "names/dir_listings_testing.h"
#include "names/listing_store_testing.h"
#include "support/temp_dir.h"

namespace {

// The candidates a lookup of `wanted` in `directory` weighs, in order, from
// a kept listing when there is one; "<N>" when the read fails with N.
std::vector<std::string> Candidates(const std::string& directory, const std::string& wanted) {
  ListingMatches matches;
  if (!MatchKeptListing(directory.c_str(), ShortText<>(wanted), matches)) {
    NameFailure why = NameFailure::kNone;
    uint16_t failure = ReadListing(directory.c_str(), ShortText<>(wanted), matches, why);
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
    SetTimes(path, std::time(nullptr) - 3600);
    return path;
  }

  static void SetTimes(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // Gives the directory at `path`, just changed, a modification time of its
  // own, some seconds after the one before. Without the stamp, two changes
  // within one tick of a coarse clock would leave its times as they were.
  void StampChange(const std::string& path) {
    changes_ += 10;
    SetTimes(path, std::time(nullptr) - 3600 + changes_);
  }

  TempDir dir_;
  time_t changes_ = 0;  // seconds after an hour ago of the last stamp
};

using Names = std::vector<std::string>;

TEST_F(DirListings, CandidatesAreTheEntriesOfTheFoldedKeyInByteOrder) {
  std::string area = MakeArea(
      "area", {"same", "Same", "SAME", "sAme", "ab", "Ab", "aB", "x.txt", "K\xC3\xA4se",
               "K\xC3\x84SE", "K\xC3\xBCse", "\xC3\xBC", "\xC3\x9C", "bad\xFF", "smile\xF0\x9F\x98\x80"});
  struct Row {
    const char* wanted;  // code page 437, as FoldDosName leaves a component
    Names expected;
  };
  const Row rows[] = {
      {"SAME", {"SAME", "Same", "sAme", "same"}},
      {"AB", {"Ab", "aB", "ab"}},
      {"X.TXT", {"x.txt"}},
      // Both umlauts have their capital in code page 437, and fold to it; a
      // small letter is no key of its own.
      {"K\x8ESE", {"K\xC3\x84SE", "K\xC3\xA4se"}},
      {"K\x9ASE", {"K\xC3\xBCse"}},
      {"\x9A", {"\xC3\x9C", "\xC3\xBC"}},
      {"\x81", {}},
      {"NOPE", {}},
      {".", {"."}},
  };
  // Names that are not code page 437 text ("bad\xFF", the smiley) have no
  // key: they are no one's candidate and disturb no other lookup.
  for (bool kept : {false, true}) {
    ResetDirListings();
    for (int pass = 1; pass <= 2; ++pass) {
      for (const Row& row : rows) {
        if (!kept) ResetDirListings();
        EXPECT_EQ(Candidates(area, row.wanted), row.expected)
            << row.wanted << (kept ? ", kept" : ", read anew") << ", pass " << pass;
      }
    }
  }
}

// All 4096 spellings of one twelve-letter name but one: the candidates come
// in byte order however the directory holds them, and the exact spelling is
// told among them without weighing the rest.
TEST_F(DirListings, ManyNamesOfOneKeyComeInByteOrder) {
  const std::string name = "abcdefghijkl";
  Names variants;
  for (unsigned bits = 1; bits < (1u << name.size()); ++bits) {
    std::string variant = name;
    for (size_t i = 0; i < name.size(); ++i) {
      if (bits & (1u << i)) variant[i] = static_cast<char>(variant[i] - 'a' + 'A');
    }
    variants.push_back(variant);
  }
  std::string area = MakeArea("variants", variants);
  Names sorted = variants;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Candidates(area, "ABCDEFGHIJKL"), sorted);
  for (const std::string& spelling : {variants[0], variants[2047], variants[4094]}) {
    ListingMatches matches;
    ASSERT_TRUE(MatchKeptListing(area.c_str(), ShortText<>("ABCDEFGHIJKL"), matches));
    EXPECT_TRUE(matches.Holds(spelling)) << spelling;
    EXPECT_FALSE(matches.Holds(name)) << "the spelling left out";
  }
  EXPECT_EQ(ListingActivitySoFar().reads, 1u);
}

// A directory large enough that a lookup starts far from either end of the
// index and searches outward both ways: every key, and keys next to them
// that are absent, get exactly their entries, from one read.
TEST_F(DirListings, EveryKeyOfALargeDirectoryGetsItsOwnEntries) {
  Names entries;
  std::map<std::string, Names> by_key;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "f" + std::to_string(i * 7919 % 10007) + ".zip";
    // Every fifth name has a twin of another case, every 50th a third.
    Names spellings = {name};
    if (i % 5 == 0) spellings.push_back("F" + name.substr(1));
    if (i % 50 == 0) spellings.push_back("F" + name.substr(1, name.size() - 5) + ".ZIP");
    std::string key = spellings.back();
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return std::toupper(c); });
    for (const std::string& spelling : spellings) {
      entries.push_back(spelling);
      by_key[key].push_back(spelling);
    }
  }
  std::string area = MakeArea("large", entries);
  for (auto& [key, names] : by_key) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Candidates(area, key), names) << key;
    EXPECT_EQ(Candidates(area, key + "X"), Names{}) << key;
  }
  EXPECT_EQ(ListingActivitySoFar().reads, 1u);
}

// Whatever its times say, a directory is read once and its listing answers
// every later lookup: one last changed long ago, one made a moment ago, one
// whose times lie in the future.
TEST_F(DirListings, DirectoryIsReadOnceWhateverItsTimes) {
  std::vector<std::string> entries;
  // Far more than fit the buffer of one directory read.
  for (int i = 0; i < 3000; ++i) entries.push_back("file" + std::to_string(i) + ".zip");
  struct Row {
    const char* label;
    time_t changed;  // 0: as made
  };
  const Row rows[] = {
      {"an hour ago", std::time(nullptr) - 3600},
      {"a moment ago", 0},
      {"in a day", std::time(nullptr) + 86400},
  };
  for (const Row& row : rows) {
    ResetDirListings();
    std::string area = MakeArea(std::string("area ") + row.label, entries);
    if (row.changed != 0) {
      SetTimes(area, row.changed);
    } else {
      dir_.Write(std::string("area ") + row.label + "/new", "");
    }
    for (int i = 0; i < 3000; i += 7) {
      ASSERT_EQ(Candidates(area, "FILE" + std::to_string(i) + ".ZIP"), Names{entries[i]})
          << row.label;
    }
    ListingActivity activity = ListingActivitySoFar();
    EXPECT_EQ(activity.reads, 1u) << row.label;
    EXPECT_EQ(activity.kept_uses, 3000u / 7) << row.label;
  }
}

// A change after the listing was read is seen at the next lookup, which
// reads the directory again, once: the lookups after it use the new listing.
TEST_F(DirListings, ChangeAfterTheListingWasKeptIsReadOnce) {
  std::string area = MakeArea("area", {"one", "Two"});
  EXPECT_EQ(Candidates(area, "TWO"), Names{"Two"});
  EXPECT_EQ(Candidates(area, "TWO"), Names{"Two"});
  EXPECT_EQ(ListingActivitySoFar().kept_uses, 1u);

  dir_.Write("area/TWO", "");
  StampChange(area);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Candidates(area, "TWO"), (Names{"TWO", "Two"}));
  EXPECT_EQ(ListingActivitySoFar().reads, 2u);
  ASSERT_EQ(unlink(dir_.At("area/Two").c_str()), 0);
  ASSERT_EQ(unlink(dir_.At("area/one").c_str()), 0);
  StampChange(area);
  EXPECT_EQ(Candidates(area, "TWO"), Names{"TWO"});
  EXPECT_EQ(Candidates(area, "ONE"), Names{});
  EXPECT_EQ(ListingActivitySoFar().reads, 3u);
}

TEST_F(DirListings, DirectoryReplacedUnderItsPathIsReadAgain) {
  std::string area = MakeArea("area", {"old"});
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

// Directories asked in turn, as a list sorted across many parents asks them:
// with memory enough, each is read once, however many there are.
TEST_F(DirListings, DirectoriesAskedInTurnAreEachReadOnce) {
  std::vector<std::string> areas;
  for (int a = 0; a < 40; ++a) areas.push_back(MakeArea("area" + std::to_string(a), {"x", "Y"}));
  for (int round = 0; round < 5; ++round) {
    for (const std::string& area : areas) ASSERT_EQ(Candidates(area, "Y"), Names{"Y"});
  }
  EXPECT_EQ(ListingActivitySoFar().reads, 40u);
  // And the storage goes back to the system.
  EXPECT_GT(ListingStorageBytes(), 0u);
  ResetDirListings();
  EXPECT_EQ(ListingStorageBytes(), 0u);
}

// Many directories through little storage, asked in turn: those that fit
// stay kept, and the others are read each time, rather than each dropping
// one that is asked again soon. The first area, asked before each of the
// others, is never read again.
TEST_F(DirListings, ShortStorageKeepsWhatFitsOfDirectoriesAskedInTurn) {
  std::vector<std::string> areas;
  for (int a = 0; a < 24; ++a) {
    std::vector<std::string> entries;
    for (int e = 0; e < 40; ++e)
      entries.push_back("a" + std::to_string(a) + "e" + std::to_string(e));
    areas.push_back(MakeArea("area" + std::to_string(a), entries));
  }
  // Room for three such listings (about 1.9 KB each).
  LimitListingStorage(6000);
  std::vector<unsigned> reads_by_round;
  for (int round = 0; round < 3; ++round) {
    unsigned reads_before = ListingActivitySoFar().reads;
    for (int a = 1; a < 24; ++a) {
      ASSERT_EQ(Candidates(areas[0], "A0E1"), Names{"a0e1"}) << "round " << round << ", area " << a;
      int e = (a + round) % 40;
      std::string name = "a" + std::to_string(a) + "e" + std::to_string(e);
      std::string wanted = "A" + std::to_string(a) + "E" + std::to_string(e);
      ASSERT_EQ(Candidates(areas[a], wanted), Names{name}) << "round " << round << ", area " << a;
    }
    reads_by_round.push_back(ListingActivitySoFar().reads - reads_before);
  }
  EXPECT_EQ(reads_by_round, (std::vector<unsigned>{24, 21, 21}));

  // Asked one after the other instead, each area is read at most twice: the
  // second read takes the place of the listings gone unused.
  LimitListingStorage(6000);
  for (int a = 0; a < 24; ++a) {
    unsigned reads_before = ListingActivitySoFar().reads;
    for (int e = 0; e < 10; ++e) {
      std::string name = "a" + std::to_string(a) + "e" + std::to_string(e);
      std::string wanted = "A" + std::to_string(a) + "E" + std::to_string(e);
      ASSERT_EQ(Candidates(areas[a], wanted), Names{name}) << "area " << a << ", entry " << e;
    }
    EXPECT_LE(ListingActivitySoFar().reads - reads_before, 2u) << "area " << a;
  }
}

// A directory larger than the whole storage is not kept; its lookups are
// still answered, from the entries they ask for, without filling the storage
// again, until not even those fit.
TEST_F(DirListings, DirectoryTooLargeToKeepIsAnsweredFromItsWantedEntries) {
  std::vector<std::string> entries = {"ab", "Ab", "aB", "AB"};
  for (int e = 0; e < 300; ++e) entries.push_back("entry" + std::to_string(e));
  std::string area = MakeArea("huge", entries);
  std::string small = MakeArea("small", {"x"});
  LimitListingStorage(1024);
  EXPECT_EQ(Candidates(small, "X"), Names{"x"});
  EXPECT_EQ(Candidates(area, "ENTRY299"), Names{"entry299"});
  EXPECT_EQ(Candidates(small, "X"), Names{"x"});
  EXPECT_EQ(Candidates(area, "AB"), (Names{"AB", "Ab", "aB", "ab"}));
  EXPECT_EQ(Candidates(area, "ENTRY7"), Names{"entry7"});
  // The first read of the large one dropped the small one's listing; the
  // later reads, from their wanted entries only, drop nothing.
  EXPECT_EQ(Candidates(small, "X"), Names{"x"});
  EXPECT_EQ(ListingActivitySoFar().reads, 5u);
  // The path and three of the four candidates (six bytes each) fit, the
  // fourth does not.
  LimitListingStorage(area.size() + 20);
  EXPECT_EQ(Candidates(area, "AB"), Names{"<" + std::to_string(kGeneralFailure) + ">"});
}

}  // namespace
