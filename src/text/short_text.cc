// SPDX-License-Identifier: MIT
#include "text/short_text.h"

char UpperNordic(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x86:
      return '\x8F';  // a-ring
    case 0x84:
      return '\x8E';  // a-umlaut
    case 0x94:
      return '\x99';  // o-umlaut
    default:
      return c;
  }
}

ShortText<> IntToText(int32_t value) {
  // Widened first, so that the most negative value has a magnitude too.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  char digits[11];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortText<> result;
  if (value < 0) result.Append('-');
  while (count > 0) result.Append(digits[--count]);
  return result;
}
