// SPDX-License-Identifier: MIT
// The rules of a DOS name that hold whatever host it is looked up on: its
// drive letter, its separators, its components and the devices it may name.
// The lookup (names.h), its listings, the drive map and the command line take
// them from here, so that a name means the same wherever it is read.
#ifndef KORVENAL_NAMES_DOS_NAMES_H_
#define KORVENAL_NAMES_DOS_NAMES_H_

#include <cstdint>
#include <string_view>

#include "text/short_text.h"

inline constexpr int kDriveLetters = 26;

// "\" and "/" both separate a DOS name's components.
constexpr bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

// The drive that letter `c` (either case) names, 0 for A to 25 for Z, or -1
// when `c` is no drive letter.
constexpr int DriveIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

constexpr bool IsDriveLetter(char c) { return DriveIndex(c) >= 0; }

// A DOS name split behind its drive: "C:\X" is drive 'C' with "\X", "C:X" is
// drive 'C' with "X"; a name without a drive letter and its colon in front
// has `drive` '\0' and is all `rest`.
struct DosName {
  char drive = '\0';
  std::string_view rest;
};

DosName SplitDrive(std::string_view name);

// The last component of `name`, behind its last separator; empty when the
// name ends in one. A drive letter in front counts as a part of the first
// component: split it off first (SplitDrive).
std::string_view LastDosComponent(std::string_view name);

// A name's byte as a lookup that ignores case compares it: the letters a to z,
// and the code page 437 letters whose other case is in code page 437 too
// (ç ü é ä å æ ö ñ σ φ), in upper case, as Windows folds them; every other
// byte as it is. Case is ignored only where code page 437 has both forms: the
// other accented letters (â, à, ê, ...) and ß, µ, δ, ... have no capital in
// it, so they match only themselves.
char FoldDosChar(char byte);

// `text` with every byte folded by FoldDosChar: the key under which two
// names that differ only in case are the same name.
void FoldDosName(ShortText<>& text);

// The devices of the host that a DOS name may designate.
enum class DosDevice : uint8_t { kNone, kNul, kCon };

// The device that `name` designates: its last component, behind any drive,
// NUL or CON in any case ("C:NUL", "\DEV\con"), or kNone.
DosDevice DosDeviceOf(std::string_view name);

#endif  // KORVENAL_NAMES_DOS_NAMES_H_
