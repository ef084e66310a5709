// SPDX-License-Identifier: MIT
// The keys of KORVENAL.CFG (the list's, the report's and the views'), and
// the key that a line holding none was most likely meant to hold: a line of
// text that sets nothing is read without complaint, so a mistyped key
// silently leaves its name empty.
#ifndef KORVENAL_CONFIG_CONFIG_KEYS_H_
#define KORVENAL_CONFIG_CONFIG_KEYS_H_

#include <string_view>

#include "text/short_text.h"

inline constexpr std::string_view kDirFileKey = "DIRFILE:";
inline constexpr std::string_view kAnsiFileKey = "ANSIFILE:";

// Whether ReadConfig looks for the keys in `line`: anything but an empty line
// and a comment (its first character "/").
bool IsSettingLine(const ShortText<>& line);

// Whether `line`, as read, is a setting line that holds no key and
// holds more than blanks and tabs: such a line has no effect at all, and is
// almost always a key written wrong.
bool HoldsNoKey(const ShortText<>& line);

// The key that the line's first word, without regard to case, is one edit
// away from (one character left out, added or changed, the colon included):
// "DIRFLE: X", "DIRFILE X" and "ANSIFILES:X" have a near key. Empty when no
// key is that close.
std::string_view NearestKey(const ShortText<>& line);

#endif  // KORVENAL_CONFIG_CONFIG_KEYS_H_
