// SPDX-License-Identifier: MIT
#include "files/number_token.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// Written as a subtraction because 2147483648 does not fit in a 32-bit int, so negating that
// literal would give a wider type.
constexpr int32_t kMin = -2147483647 - 1;

TEST(ParseNumberToken, ReadsDecimalAndHexadecimalForms) {
  struct Row {
    std::string token;
    int32_t expected;
  };
  // The padded tokens reach the full 32 bytes. "-$FFFFFFFF" negates modulo 2^32 to 1, while
  // "-$80000000" negates to itself.
  const Row rows[] = {
      {"0", 0},
      {"5", 5},
      {"+12", 12},
      {"012", 12},
      {"-0", 0},
      {"-7", -7},
      {"2147483647", 2147483647},
      {"-2147483648", kMin},
      {"+2147483647", 2147483647},
      {std::string(31, '0') + "7", 7},
      {"0000000000000000000002147483647", 2147483647},
      {"$1F", 31},
      {"$1f", 31},
      {"+$1F", 31},
      {"$0", 0},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", kMin},
      {"$FFFFFFFF", -1},
      {"$0000FFFFFFFF", -1},
      {"$" + std::string(23, '0') + "12345678", 0x12345678},
      {"-$10", -16},
      {"-$FFFFFFFF", 1},
      {"-$80000000", kMin},
      {"-$0", 0},
  };
  for (const Row& row : rows) {
    // No row expects 12345, so a parse that returns true without storing a value fails the second
    // check.
    int32_t value = 12345;
    EXPECT_TRUE(ParseNumberToken(row.token.data(), row.token.size(), value)) << row.token;
    EXPECT_EQ(value, row.expected) << row.token;
  }
}

TEST(ParseNumberToken, RejectsEveryOtherForm) {
  // The last token is two literals because "\x8E5" would be read as one hexadecimal escape.
  // "2147483648" is one past the positive limit and fits only behind a "-".
  const std::string rows[] = {
      "+",
      "-",
      "$",
      "+$",
      "-$",
      "$-1",
      "$+1",
      "5x",
      "5.",
      "5,0",
      "3@d4",
      "@5",
      "--5",
      "+-5",
      "-+5",
      "$$1",
      "1$",
      "$G",
      "$1g",
      "0x1F",
      "2147483648",
      "-2147483649",
      "99999999999",
      "$100000000",
      "-$100000000",
      "5\x7F",
      "\x8E"
      "5",
  };
  for (const std::string& token : rows) {
    int32_t value = 0;
    EXPECT_FALSE(ParseNumberToken(token.data(), token.size(), value)) << token;
  }
}

}  // namespace
