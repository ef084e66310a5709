// SPDX-License-Identifier: MIT
#include "text/cp437.h"

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace {

// Checks the code page 437 conversions against known characters and by running through all 256
// byte values. Utf8Of turns one byte into a string for the first two tests, building it from the
// returned length so that byte 0 still gives one character and the buffer needs no terminator. The
// later tests call the glyph lookup, the encoder and the decoder directly. Loops count in an int,
// because an unsigned char would wrap from 255 to 0 and never end.
std::string Utf8Of(unsigned char byte) {
  char out[3];
  size_t length = Cp437ToUtf8(byte, out);
  return std::string(out, length);
}

TEST(Cp437, EveryByteSurvivesTheRoundTripThroughUtf8) {
  std::set<std::string> seen;
  for (int byte = 0; byte < 256; ++byte) {
    std::string utf8 = Utf8Of(static_cast<unsigned char>(byte));
    ASSERT_GE(utf8.size(), 1u) << "byte " << byte;
    ASSERT_LE(utf8.size(), 3u) << "byte " << byte;
    if (byte < 0x80) {
      EXPECT_EQ(utf8, std::string(1, static_cast<char>(byte))) << "byte " << byte;
    }
    unsigned char back = 0;
    EXPECT_EQ(Utf8ToCp437(utf8.data(), utf8.size(), back), utf8.size()) << "byte " << byte;
    EXPECT_EQ(back, byte) << "byte " << byte;
    seen.insert(utf8);
  }
  // A smaller set would mean that two bytes share a UTF-8 form.
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp437, KnownGlyphsHaveTheirUnicodeForms) {
  struct Row {
    unsigned char byte;
    const char* utf8;
  };
  const Row rows[] = {
      {0x1B, "\x1B"},          // escape passes through
      {0x81, "\xC3\xBC"},      // U+00FC u-umlaut
      {0x84, "\xC3\xA4"},      // U+00E4 a-umlaut
      {0x8E, "\xC3\x84"},      // U+00C4 A-umlaut
      {0x9E, "\xE2\x82\xA7"},  // U+20A7 peseta
      {0xB0, "\xE2\x96\x91"},  // U+2591 light shade
      {0xC4, "\xE2\x94\x80"},  // U+2500 horizontal line
      {0xDB, "\xE2\x96\x88"},  // U+2588 full block
      {0xFE, "\xE2\x96\xA0"},  // U+25A0 black square
      {0xFF, "\xC2\xA0"},      // U+00A0 no-break space
  };
  for (const Row& row : rows) {
    // The int{} makes a failure print the byte as a number, not as a character.
    EXPECT_EQ(Utf8Of(row.byte), row.utf8) << "byte " << int{row.byte};
  }
}

// The glyphs a name shows with on a screen: every byte a character of its
// own, none a control, and the same as the standard table's wherever that
// gives no control.
TEST(Cp437Glyph, ControlBytesShowAsThePcsGlyphsAndTheRestAsTheTable) {
  struct Row {
    unsigned char byte;
    uint16_t code;
  };
  const Row rows[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x08, 0x25D8}, {0x09, 0x25CB},
      {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x1A, 0x2192}, {0x1B, 0x2190}, {0x1F, 0x25BC},
      {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0xB3, 0x2502},
      {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Cp437GlyphToUnicode(row.byte), row.code) << "byte " << int{row.byte};
  }
  std::set<uint16_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    auto b = static_cast<unsigned char>(byte);
    uint16_t glyph = Cp437GlyphToUnicode(b);
    EXPECT_FALSE(glyph < 0x20 || glyph == 0x7F) << "byte " << byte;
    // The two lookups differ on purpose for the control bytes: 0x1B is U+001B in one and U+2190 in
    // the other.
    if (byte >= 0x20 && byte != 0x7F) {
      EXPECT_EQ(glyph, Cp437ToUnicode(b)) << "byte " << byte;
    }
    if (byte != 0x00) seen.insert(glyph);
  }
  // Only 0x00 and the blank share a glyph.
  EXPECT_EQ(seen.size(), 255u);
}

TEST(UnicodeToUtf8, WritesOneTwoOrThreeBytesAtTheirBounds) {
  struct Row {
    uint16_t code;
    const char* utf8;
  };
  // 0x7F/0x80 and 0x7FF/0x800 are the two places where the length grows. 0x263A splits into the
  // bits 0010, 011000 and 111010, which gives E2 98 BA.
  const Row rows[] = {
      {0x0041, "A"},
      {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0x263A, "\xE2\x98\xBA"},
      {0xFFFF, "\xEF\xBF\xBF"},
  };
  for (const Row& row : rows) {
    char out[3];
    // The string copies `out` after both arguments are evaluated, so their order does not matter.
    EXPECT_EQ(std::string(out, UnicodeToUtf8(row.code, out)), row.utf8) << row.code;
  }
}

TEST(Utf8ToCp437, ReadsOneCharacterAndRejectsWhatCodePage437Lacks) {
  struct Row {
    const char* label;
    std::string input;
    size_t expected_length;
    unsigned char expected_byte;
  };
  // The last three rows would pass a decoder that merely masks bits: F2 94 80 would read as
  // U+2500, E0 83 87 as U+00C7 and C1 81 as "A", all of which the code page has.
  const Row rows[] = {
      {"ASCII", "A", 1, 'A'},
      {"only the first character", "\xC3\x84rest", 2, 0x8E},
      {"euro sign", "\xE2\x82\xAC", 0, 0},
      {"cut short", "\xE2\x94", 0, 0},
      {"lone continuation byte", "\x80", 0, 0},
      {"bad continuation byte", "\xC3\x41", 0, 0},
      {"four-byte lead over a box-drawing tail", "\xF2\x94\x80\x80", 0, 0},
      {"overlong C-cedilla", "\xE0\x83\x87", 0, 0},
      {"overlong A", "\xC1\x81", 0, 0},
  };
  for (const Row& row : rows) {
    unsigned char byte = 0;
    size_t length = Utf8ToCp437(row.input.data(), row.input.size(), byte);
    EXPECT_EQ(length, row.expected_length) << row.label;
    // After a rejection the value of `byte` is not part of the contract, so it is not compared.
    if (row.expected_length != 0) {
      EXPECT_EQ(byte, row.expected_byte) << row.label;
    }
  }
}

}  // namespace
