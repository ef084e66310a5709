// SPDX-License-Identifier: MIT
#include "files/number_token.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseDecimal(const char* digits, size_t length, bool negative, int32_t& value) {
  // Bounded by the 32-byte token, but leading zeros may pad it, so the
  // magnitude is checked at every digit rather than by counting them.
  constexpr int64_t kLimit = 2147483648;  // the magnitude of the most negative value
  int64_t magnitude = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    magnitude = magnitude * 10 + (digits[i] - '0');
    if (magnitude > kLimit) return false;
  }
  if (!negative && magnitude == kLimit) return false;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool ParseHexadecimal(const char* digits, size_t length, bool negative, int32_t& value) {
  uint32_t pattern = 0;
  int significant = 0;
  for (size_t i = 0; i < length; ++i) {
    int digit = HexDigit(digits[i]);
    if (digit < 0) return false;
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return false;
    pattern = (pattern << 4) | static_cast<uint32_t>(digit);
  }
  if (negative) pattern = 0u - pattern;
  value = static_cast<int32_t>(pattern);
  return true;
}

}  // namespace

bool ParseNumberToken(const char* token, size_t length, int32_t& value) {
  size_t at = 0;
  bool negative = false;
  if (at < length && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
  bool hexadecimal = at < length && token[at] == '$';
  if (hexadecimal) ++at;
  if (at == length) return false;  // a sign or "$" without digits
  return hexadecimal ? ParseHexadecimal(token + at, length - at, negative, value)
                     : ParseDecimal(token + at, length - at, negative, value);
}
