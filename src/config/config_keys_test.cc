// SPDX-License-Identifier: MIT
#include "config/config_keys.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(ConfigKeys, ALineWithoutAKeyIsToldFromCommentsEmptyLinesAndSettings) {
  struct Row {
    std::string line;
    bool holds_no_key;
  };
  const Row rows[] = {
      {"", false},
      {"/ settings", false},
      {"/DIRFLE: X", false},  // a comment, whatever it holds
      {"DIRFILE: AREAS.LST", false},
      {"dirfile:areas.lst", false},
      {"xansifile:y", false},
      {"TEXTFILE: TOP.TXT", false},  // a view's key is a key too
      {"jsonfile:", false},
      {"HTMLFLE: TOP.HTM", true},
      {"   ", false},  // blanks and tabs only set nothing, and hide nothing
      {" \t ", false},
      {"DIRFLE: AREAS.LST", true},
      {"# settings", true},
      {" /DIRFILE", true},  // a blank first: no comment
      {"DIRFILE AREAS.LST", true},
      {"ANSI FILE: TOP.ANS", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HoldsNoKey(ShortText<>(row.line)), row.holds_no_key) << "\"" << row.line << "\"";
  }
}

TEST(ConfigKeys, TheNearestKeyIsOneEditAwayFromTheFirstWord) {
  struct Row {
    std::string line;
    std::string_view key;
  };
  const Row rows[] = {
      {"DIRFLE: AREAS.LST", kDirFileKey},    // left out
      {"DIRFILE AREAS.LST", kDirFileKey},    // the colon left out
      {"DIRFIILE: AREAS.LST", kDirFileKey},  // added
      {"DIRFILES:AREAS.LST", kDirFileKey},   // added, no blank before the value
      {"DIRFILE=AREAS.LST", kDirFileKey},    // changed, the value right behind
      {"dirfule: areas.lst", kDirFileKey},   // changed, lower case
      {"  \tDRIFILE:", {}},                  // two changes: a swap is two edits
      {"ANSIFLE: TOP.ANS", kAnsiFileKey},
      {"ansifile TOP.ANS", kAnsiFileKey},
      {"ANSIFILE.TOP.ANS", kAnsiFileKey},
      {"ANSI_FILE: TOP.ANS", kAnsiFileKey},
      {"ANSI FILE: TOP.ANS", {}},  // the first word is ANSI
      {"AN: TOP.ANS", {}},
      {"UTF8FLE: TOP.UTF", "UTF8FILE:"},  // the views' keys are near too
      {"htmlfile TOP.HTM", "HTMLFILE:"},
      {"DIRFL: AREAS.LST", {}},  // two left out
      {"# settings", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NearestKey(ShortText<>(row.line)), row.key) << "\"" << row.line << "\"";
  }
}

}  // namespace
