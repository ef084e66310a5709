#include "text/case_fold.h"

#include <utility>

#include "gtest/gtest.h"
#include "text/short_text.h"

namespace {

// The whole table: a to z and the ten code page 437 letters whose capital is
// in the code page fold to it; every other byte, capitals and the letters
// without a capital there among them, stays.
TEST(CaseFold, FoldTakesTheLettersWithBothCasesToTheirCapital) {
  const std::pair<unsigned char, unsigned char> folded[] = {
      {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8},
  };
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char expected = static_cast<unsigned char>(byte);
    if (byte >= 'a' && byte <= 'z') expected = static_cast<unsigned char>(byte - 32);
    for (const auto& [small, capital] : folded) {
      if (byte == small) expected = capital;
    }
    EXPECT_EQ(static_cast<unsigned char>(FoldDosChar(static_cast<char>(byte))), expected) << byte;
  }
  ShortText<> name("K\x94ln \x82t\x82 \x83me");
  FoldDosName(name);
  EXPECT_EQ(name.view(), "K\x99LN \x90T\x90 \x83ME");
}

}  // namespace
