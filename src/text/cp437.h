// SPDX-License-Identifier: MIT
// Code page 437 as the host sees it: the program's texts are code page 437
// bytes, while host file names and the console speak UTF-8.
#ifndef KORVENAL_TEXT_CP437_H_
#define KORVENAL_TEXT_CP437_H_

#include <cstddef>
#include <cstdint>

// The Unicode code point of one code page 437 byte; bytes below 0x80 are
// their own code points, control bytes included.
uint16_t Cp437ToUnicode(unsigned char byte);

// The character that the PC's screen shows for one code page 437 byte: the
// standard table's, except that the control bytes 0x01 to 0x1F and 0x7F show
// as the PC's glyphs for them ("\x01" as U+263A, "\x1B" as U+2190, 0x7F as
// U+2302) and 0x00 as a blank, so that a name shown by it can never act as a
// control.
uint16_t Cp437GlyphToUnicode(unsigned char byte);

// Writes the UTF-8 form of a code point below 0x10000 into `out` (room for 3
// bytes) and returns its length.
size_t UnicodeToUtf8(uint16_t code, char* out);

// Writes the UTF-8 form of one code page 437 byte into `out` (room for 3
// bytes) and returns its length. Bytes below 0x80 stay as they are, control
// bytes included, so escape sequences pass through unchanged.
size_t Cp437ToUtf8(unsigned char byte, char* out);

// Reads one UTF-8 character from `in` (at most `size` bytes) and gives its code
// page 437 byte in `byte`. Returns the number of bytes read, or 0 when the
// input is not a character that code page 437 has.
size_t Utf8ToCp437(const char* in, size_t size, unsigned char& byte);

#endif  // KORVENAL_TEXT_CP437_H_
