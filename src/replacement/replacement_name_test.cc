// SPDX-License-Identifier: MIT
#include "replacement/replacement_name.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// Holds the makers and the matcher of replacement names to each other. Exact strings fix the
// spelling of both forms, and a table of near misses shows what the matcher must refuse. The tests
// with long entries then pass each made name back to the matcher with the uncut entry, which
// succeeds only while both sides cut alike.
TEST(ReplacementName, IsHiddenBesideTheReportAndToldApartFromOtherNames) {
  char name[kReplacementNameSize];
  MakeReplacementName("TOP.ANS", 0, name);
  EXPECT_STREQ(name, ".TOP.ANS.korvenal-new-00000000");
  // With every bit set, each group of five bits is 31, the index of 'v', the last suffix letter.
  MakeReplacementName("TOP.ANS", ~uint64_t{0}, name);
  EXPECT_STREQ(name, ".TOP.ANS.korvenal-new-vvvvvvvv");
  MakeFixedReplacementName("TOP.ANS", name);
  EXPECT_STREQ(name, ".TOP.ANS.korvenal-new");
  struct Row {
    const char* name;
    const char* entry;
    bool matches;
  };
  const Row rows[] = {
      {".TOP.ANS.korvenal-new-0123abcv", "TOP.ANS", true},
      {".TOP.ANS.korvenal-new-0123abcw", "TOP.ANS", false},   // a letter past v
      {".TOP.ANS.korvenal-new-0123ABCV", "TOP.ANS", false},   // capitals
      {".TOP.ANS.korvenal-new-0123abc", "TOP.ANS", false},    // one short
      {".TOP.ANS.korvenal-new-0123abcvv", "TOP.ANS", false},  // one over
      {".top.ans.korvenal-new-0123abcv", "TOP.ANS", false},   // another spelling
      {"TOP.ANS.korvenal-new-0123abcv", "TOP.ANS", false},    // not hidden
      {".TOP.ANS.KORVENAL-NEW-0123abcv", "TOP.ANS", false},   // the mark in capitals
      {".TOP.ANS.korvenal-old-0123abcv", "TOP.ANS", false},
      {".TOP.ANS-korvenal-new-0123abcv", "TOP.ANS", false},
      {".TOP.korvenal-new-0123abcv", "TOP.ANS", false},
      {".TOPDL.ANS.korvenal-new-0123abcv", "TOP.ANS", false},  // another report's
      // The fixed name, and names near it.
      {".TOP.ANS.korvenal-new", "TOP.ANS", true},
      {".TOP.ANS.korvenal-newx", "TOP.ANS", false},
      {".top.ans.korvenal-new", "TOP.ANS", false},
      {"TOP.ANS.korvenal-new", "TOP.ANS", false},
      {".TOPDL.ANS.korvenal-new", "TOP.ANS", false},
      {".TOP.ANS.korvenal-new", "TOPDL.ANS", false},
      // What a person writes, and what older versions named their new files:
      // without the mark, never a run's.
      {".TOP.ANS.20240101", "TOP.ANS", false},
      {".TOP.ANS.0123abcv", "TOP.ANS", false},
      {".TOP.ANS.korvenal", "TOP.ANS", false},
      {".TOP.ANS.korvenal-new-", "TOP.ANS", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsReplacementNameOf(row.name, row.entry), row.matches) << row.name;
  }
}

TEST(ReplacementName, CutsALongEntryAtACharacterBoundaryAndStillKnowsIt) {
  // 199 bytes, then two-byte characters across the cut at 200.
  std::string entry = std::string(199, 'A') + "\xC3\xA9\xC3\xA9" + std::string(60, 'B');
  char name[kReplacementNameSize];
  MakeReplacementName(entry, 12345, name);
  std::string made = name;
  // Byte 200 is the second half of the first two-byte character, so the cut falls back to 199 and
  // the whole is 222 bytes.
  EXPECT_EQ(made.size(), 1 + 199 + 14 + 8u);
  // 214 is the dot, the 199 letters and the 14 bytes of the mark: all that stands before the drawn
  // letters.
  EXPECT_EQ(made.substr(0, 214), "." + std::string(199, 'A') + ".korvenal-new-");
  EXPECT_TRUE(IsReplacementNameOf(made, entry));
  // This entry is exactly 200 bytes and so is not cut; its names are one byte longer than the one
  // made.
  EXPECT_FALSE(IsReplacementNameOf(made, std::string(199, 'A') + "x"));
  MakeFixedReplacementName(entry, name);
  EXPECT_EQ(std::string(name), "." + std::string(199, 'A') + ".korvenal-new");
  EXPECT_TRUE(IsReplacementNameOf(name, entry));
  EXPECT_FALSE(IsReplacementNameOf(name, std::string(199, 'A') + "x"));
}

// The longest entries a file name allows still give one file name.
TEST(ReplacementName, StaysWithinAFileNameForTheLongestEntry) {
  std::string two_byte_letters = "A";
  // One 'A' and 127 pairs make 255 bytes. The single byte in front puts a continuation byte at
  // offset 200, so this entry is cut to 199 bytes, while the plain one is cut to 200.
  for (int i = 0; i < 127; ++i) two_byte_letters += "\xC3\xA9";
  for (const std::string& entry : {std::string(255, 'A'), two_byte_letters}) {
    ASSERT_EQ(entry.size(), 255u);
    char name[kReplacementNameSize];
    MakeReplacementName(entry, 7, name);
    std::string made = name;
    EXPECT_LE(made.size(), 255u);
    // Seed 7 fills only the lowest five bits, which give the first letter; the other seven are
    // '0'.
    EXPECT_TRUE(made.ends_with(".korvenal-new-70000000")) << made;
    EXPECT_TRUE(IsReplacementNameOf(made, entry)) << made;
    MakeFixedReplacementName(entry, name);
    EXPECT_LE(std::string(name).size(), 255u);
    EXPECT_TRUE(IsReplacementNameOf(name, entry)) << name;
  }
}

}  // namespace
