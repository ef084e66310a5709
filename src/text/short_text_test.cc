// SPDX-License-Identifier: MIT
#include "text/short_text.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// Pins down the clamping and cutting rules of the bounded texts with tables of inputs and expected
// results. Rows are stored as ShortText values, passed through one operation, and mostly read back
// through Bytes, which copies the exact length into a std::string so that gtest can compare and
// print it. The tables lean on the edges: empty texts, positions just outside the text, the
// capacities 79 and 255, and the extremes of 16-bit and 32-bit numbers.
template <int N>
std::string Bytes(const ShortText<N>& text) {
  return std::string(text.view());
}

// `length` characters that differ from their neighbours, so a cut in the
// wrong place shows.
std::string Letters(size_t length) {
  std::string run;
  for (size_t i = 0; i < length; ++i) run += static_cast<char>('A' + i % 26);
  return run;
}

TEST(ShortText, StoringKeepsTheFirstCapacityCharacters) {
  struct Row {
    size_t length;
    size_t kept_in_name;
    size_t kept_in_text;
  };
  // The lengths lie on both sides of the two capacities: 80 characters lose their last one in a
  // name but fit a full text, and 300 are cut in both.
  const Row rows[] = {
      {0, 0, 0},      {1, 1, 1},      {79, 79, 79},   {80, 79, 80},
      {100, 79, 100}, {255, 79, 255}, {300, 79, 255},
  };
  for (const Row& row : rows) {
    std::string value = Letters(row.length);
    ShortText<kNameCapacity> name(value);
    ShortText<> text(value);
    EXPECT_EQ(Bytes(name), value.substr(0, row.kept_in_name)) << row.length;
    EXPECT_EQ(Bytes(text), value.substr(0, row.kept_in_text)) << row.length;
    // The cut happens when a full-size result is stored, not before.
    name = text;
    // Assignment must replace the old value: with length 1, appending instead would leave "AA".
    EXPECT_EQ(Bytes(name), value.substr(0, row.kept_in_name)) << row.length;
  }
}

TEST(SubText, ClampsIndexAndCountByRule) {
  struct Row {
    const char* text;
    int16_t index;
    int16_t count;
    const char* expected;
  };
  // An index below 1 is raised to 1 without shortening the count, so index 0 with count 2 gives
  // "AB", not "A". Index 4 with count 10 is cut to the 5 - 4 + 1 = 2 characters that are left.
  const Row rows[] = {
      {"ABCDE", 2, 3, "BCD"},
      {"ABCDE", 0, 2, "AB"},
      {"ABCDE", -1, 2, "AB"},
      {"ABCDE", -32768, 2, "AB"},
      {"ABCDE", 4, 10, "DE"},
      {"ABCDE", 5, 1, "E"},
      {"ABCDE", 6, 1, ""},
      {"ABCDE", 32767, 1, ""},
      {"ABCDE", 1, 0, ""},
      {"ABCDE", 1, -1, ""},
      {"ABCDE", 1, 32767, "ABCDE"},
      {"ABCDE", 3, -32768, ""},
      {"", 1, 1, ""},
      {"", 0, 5, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Bytes(SubText(ShortText<>(row.text), row.index, row.count)), row.expected)
        << row.text << " index " << row.index << " count " << row.count;
  }
}

TEST(FindText, GivesTheLeftmostWholeOccurrence) {
  struct Row {
    std::string pattern;
    std::string text;
    int16_t expected;
  };
  // string_view::find reports an empty pattern at offset 0, which would become position 1, so
  // FindText has to answer 0 before searching. The last row fills all 255 characters and finds its
  // match at offset 253, position 254.
  const Row rows[] = {
      {"", "", 0},      {"", "ABC", 0},    {"AA", "AAAA", 1},
      {"AB", "XAB", 2}, {"ABC", "ABC", 1}, {"ABCD", "ABC", 0},
      {"a", "ABC", 0},  {"C", "ABC", 3},   {"BC", "ABCBC", 2},
      {"CD", "ABC", 0}, {"X", "", 0},      {"AB", std::string(253, 'x') + "AB", 254},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindText(ShortText<>(row.pattern), ShortText<>(row.text)), row.expected)
        << "pattern " << row.pattern << " in " << row.text;
  }
}

TEST(DeleteText, RemovesAtMostTheRestOfTheText) {
  struct Row {
    int16_t index;
    int16_t count;
    const char* expected;
  };
  // Unlike SubText, DeleteText does not raise a low index to 1: index 0 or -1 leaves the text
  // whole. For index 2 and count 2, the remaining "DE" moves down to position 2.
  const Row rows[] = {
      {2, 2, "ADE"},    {4, 10, "ABC"},  {6, 1, "ABCDE"},    {1, 0, "ABCDE"},
      {1, -1, "ABCDE"}, {0, 2, "ABCDE"}, {-1, 2, "ABCDE"},   {1, 5, ""},
      {1, 1, "BCDE"},   {5, 1, "ABCD"},  {5, 32767, "ABCD"}, {32767, 1, "ABCDE"},
  };
  for (const Row& row : rows) {
    ShortText<kNameCapacity> text("ABCDE");
    DeleteText(text, row.index, row.count);
    EXPECT_EQ(Bytes(text), row.expected) << "index " << row.index << " count " << row.count;
  }
}

TEST(JoinText, CutsEveryStepAt255) {
  struct Row {
    std::string first;
    std::string second;
    std::string third;
    std::string expected;
  };
  // 200 characters leave room for 55 of the next 100. Once 255 are reached, later texts add
  // nothing.
  const Row rows[] = {
      {"", "", "", ""},
      {"AB", "CD", "", "ABCD"},
      {"AB", "", "CD", "ABCD"},
      {std::string(200, 'a'), std::string(100, 'b'), "",
       std::string(200, 'a') + std::string(55, 'b')},
      {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c'),
       std::string(100, 'a') + std::string(100, 'b') + std::string(55, 'c')},
      {std::string(255, 'a'), "B", "C", std::string(255, 'a')},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        Bytes(JoinText(ShortText<>(row.first), ShortText<>(row.second), ShortText<>(row.third))),
        row.expected)
        << row.first.size() << "+" << row.second.size() << "+" << row.third.size();
  }
  // Names and plain literals can be mixed, as JoinText turns each argument into a full-size text
  // first.
  EXPECT_EQ(Bytes(JoinText(ShortText<kNameCapacity>("C:\\SVC"), "\\DESCRIPT.ION")),
            "C:\\SVC\\DESCRIPT.ION");
}

TEST(TextEquals, ComparesLengthAndEveryByte) {
  struct Row {
    const char* a;
    const char* b;
    bool expected;
  };
  // Nothing is trimmed or folded before the comparison, so a trailing blank or a different case
  // makes two texts unequal.
  const Row rows[] = {
      {"", "", true},     {"ABC", "ABC", true}, {"A", "a", false}, {"AB", "AB ", false},
      {" A", "A", false}, {"AB", "AC", false},  {"", " ", false},  {"\x84", "\x8E", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextEquals(ShortText<>(row.a), ShortText<>(row.b)), row.expected)
        << "'" << row.a << "' vs '" << row.b << "'";
    EXPECT_EQ(TextEquals(ShortText<kNameCapacity>(row.a), ShortText<>(row.b)), row.expected)
        << "'" << row.a << "' vs '" << row.b << "' across capacities";
  }
}

TEST(UpperChar, RaisesOnlyTheAsciiLetters) {
  for (int byte = 0; byte < 256; ++byte) {
    int expected = byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
    // Where char is signed, bytes from 0x80 up would compare as negative numbers without the cast
    // to unsigned char.
    EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(byte))), expected)
        << "byte " << byte;
  }
}

TEST(UpperText, RaisesLettersAndTheThreeNordicPairs) {
  struct Row {
    const char* label;
    std::string text;
    std::string expected;
  };
  // The last row holds the characters just outside a..z and A..Z. A range one too wide would show
  // there, turning "`" into "@" or "{" into "[".
  const Row rows[] = {
      {"empty", "", ""},
      {"letters and digits", "abc xyz 019 ABC", "ABC XYZ 019 ABC"},
      {"a-ring, a-umlaut, o-umlaut, u-umlaut", "a\x86\x84\x94\x81z9", "A\x8F\x8E\x99\x81Z9"},
      {"capitals stay", "\x8F\x8E\x99", "\x8F\x8E\x99"},
      {"e-acute, ae, c-cedilla stay", "\x82\x91\x87", "\x82\x91\x87"},
      {"neighbours of the letters", "`{@[", "`{@["},
  };
  for (const Row& row : rows) {
    ShortText<kNameCapacity> text(row.text);
    UpperText(text);
    EXPECT_EQ(Bytes(text), row.expected) << row.label;
  }
}

TEST(IntToText, WritesDigitsWithoutLeadingZerosOrPlus) {
  struct Row {
    int32_t value;
    const char* expected;
  };
  // Zero must still give one digit. The smallest value has no positive counterpart in 32 bits and
  // yields the longest text, 11 characters; it is written as a subtraction because 2147483648
  // alone does not fit a 32-bit int.
  const Row rows[] = {
      {0, "0"},
      {5, "5"},
      {-5, "-5"},
      {10, "10"},
      {-10, "-10"},
      {65535, "65535"},
      {100000, "100000"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Bytes(IntToText(row.value)), row.expected) << row.value;
  }
}

}  // namespace
