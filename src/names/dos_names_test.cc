// SPDX-License-Identifier: MIT
// The DOS-name rules that every host shares: where the drive ends, which
// component is the last, and which names are the host's devices.
#include "names/dos_names.h"

#include <string_view>
#include <utility>

#include "gtest/gtest.h"

namespace {

TEST(DosNames, DriveLetterIsAnAsciiLetterOfEitherCase) {
  EXPECT_EQ(DriveIndex('A'), 0);
  EXPECT_EQ(DriveIndex('a'), 0);
  EXPECT_EQ(DriveIndex('Z'), kDriveLetters - 1);
  EXPECT_EQ(DriveIndex('z'), kDriveLetters - 1);
  for (char c : {'@', '[', '`', '{', '0', ':', '\\', '\x8E', '\x84'}) {
    EXPECT_EQ(DriveIndex(c), -1) << static_cast<int>(c);
    EXPECT_FALSE(IsDriveLetter(c)) << static_cast<int>(c);
  }
}

TEST(DosNames, SplitDriveTakesALetterAndItsColonOnly) {
  const struct {
    std::string_view name;
    char drive;
    std::string_view rest;
  } rows[] = {
      {"C:\\X", 'C', "\\X"}, {"c:X", 'c', "X"},      {"C:", 'C', ""},
      {"\\X", '\0', "\\X"},  {"CD:X", '\0', "CD:X"}, {"1:X", '\0', "1:X"},
      {":X", '\0', ":X"},    {"C", '\0', "C"},       {"", '\0', ""},
  };
  for (const auto& row : rows) {
    DosName dos = SplitDrive(row.name);
    EXPECT_EQ(dos.drive, row.drive) << row.name;
    EXPECT_EQ(dos.rest, row.rest) << row.name;
  }
}

TEST(DosNames, LastComponentIsBehindTheLastSeparatorOfEitherKind) {
  const struct {
    std::string_view name;
    std::string_view last;
  } rows[] = {
      {"\\BBS\\TOP.ANS", "TOP.ANS"},
      {"BBS/TOP.ANS", "TOP.ANS"},
      {"A/B\\C", "C"},
      {"TOP.ANS", "TOP.ANS"},
      {"\\BBS\\", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(LastDosComponent(row.name), row.last) << row.name;
}

TEST(DosNames, DevicesAreNulAndConInAnyCaseBehindAnyDriveAndDirectory) {
  const struct {
    std::string_view name;
    DosDevice device;
  } rows[] = {
      {"NUL", DosDevice::kNul},       {"nul", DosDevice::kNul},
      {"C:NUL", DosDevice::kNul},     {"C:\\DEV\\Nul", DosDevice::kNul},
      {"CON", DosDevice::kCon},       {"d:/x/con", DosDevice::kCon},
      {"NUL.TXT", DosDevice::kNone},  {"NULL", DosDevice::kNone},
      {"\\NUL\\X", DosDevice::kNone}, {"CON\\", DosDevice::kNone},
      {"PRN", DosDevice::kNone},      {"C:", DosDevice::kNone},
      {"", DosDevice::kNone},
  };
  for (const auto& row : rows) EXPECT_EQ(DosDeviceOf(row.name), row.device) << row.name;
}

// The whole table: a to z and the ten code page 437 letters whose capital is
// in the code page fold to it; every other byte, capitals and the letters
// without a capital there among them, stays.
TEST(DosNames, FoldTakesTheLettersWithBothCasesToTheirCapital) {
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
