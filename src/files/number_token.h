// SPDX-License-Identifier: MIT
// The number token that ReadNumber reads: an optional "+" or "-", then either
// decimal digits or "$" and hexadecimal digits, and nothing else.
#ifndef KORVENAL_FILES_NUMBER_TOKEN_H_
#define KORVENAL_FILES_NUMBER_TOKEN_H_

#include <cstddef>
#include <cstdint>

// The longest token; a longer run of bytes is cut after this many.
inline constexpr size_t kMaxTokenLength = 32;

// Whether `c` belongs to a token: every byte above 0x20. Blanks and control
// bytes end one, and ReadNumber passes them before one.
inline bool IsTokenByte(char c) { return static_cast<unsigned char>(c) > 0x20; }

// Gives the token's value in `value` and true, or false when the token is not
// wholly a valid number. A decimal value must lie within 32-bit signed range;
// a hexadecimal one may have at most 8 significant digits, read as a 32-bit
// two's-complement pattern that a "-" negates modulo 2^32.
bool ParseNumberToken(const char* token, size_t length, int32_t& value);

#endif  // KORVENAL_FILES_NUMBER_TOKEN_H_
