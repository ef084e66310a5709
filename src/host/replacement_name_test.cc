/*
 * Pins the names that the two extreme seeds give, tries near misses on the matcher, and sends the
 * name made from an overlong entry back through it.
 */
#include "host/replacement_name.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(ReplacementName, IsHiddenBesideTheReportAndToldApartFromOtherNames) {
  char name[kReplacementNameSize];
  MakeReplacementName("TOP.ANS", 0, name);
  EXPECT_STREQ(name, ".TOP.ANS.00000000");
  // With all bits set, each group of five is 31, the last letter.
  MakeReplacementName("TOP.ANS", ~uint64_t{0}, name);
  EXPECT_STREQ(name, ".TOP.ANS.vvvvvvvv");
  struct Row {
    const char* name;
    const char* entry;
    bool matches;
  };
  const Row rows[] = {
      {".TOP.ANS.0123abcv", "TOP.ANS", true},
      {".TOP.ANS.0123abcw", "TOP.ANS", false},   // a letter past v
      {".TOP.ANS.0123abc", "TOP.ANS", false},    // one short
      {".TOP.ANS.0123abcvv", "TOP.ANS", false},  // one over
      {".top.ans.0123abcv", "TOP.ANS", false},   // another spelling
      {"TOP.ANS.0123abcv", "TOP.ANS", false},    // not hidden
      {".TOP.ANS-0123abcv", "TOP.ANS", false},
      {".TOP.0123abcv", "TOP.ANS", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsReplacementNameOf(row.name, row.entry), row.matches) << row.name;
  }
}

TEST(ReplacementName, CutsALongEntryAtACharacterBoundaryAndStillKnowsIt) {
  // 199 bytes, then two-byte characters across the cut at 200.
  std::string entry = std::string(199, 'A') + "\xC3\xA9\xC3\xA9" + std::string(60, 'B');
  char name[kReplacementNameSize];
  // Byte 200 is the second half of the first two-byte character, so the cut steps back to 199 and
  // drops that character whole.
  MakeReplacementName(entry, 12345, name);
  std::string made = name;
  EXPECT_EQ(made.size(), 1 + 199 + 1 + 8u);
  EXPECT_EQ(made.substr(0, 201), "." + std::string(199, 'A') + ".");
  EXPECT_TRUE(IsReplacementNameOf(made, entry));
  // At 200 bytes this entry is not cut, so its names have 210 bytes and `made`, with 209, fails on
  // size.
  EXPECT_FALSE(IsReplacementNameOf(made, std::string(199, 'A') + "x"));
}

}  // namespace
