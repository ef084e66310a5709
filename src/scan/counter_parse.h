// SPDX-License-Identifier: MIT
// The common download counter, read without a branch per byte: "@d", one to
// eight decimal digits, and behind them a byte of 0x20 or below, all within
// the buffer. That is nearly every counter in real description files, and
// the general reader (ReadChar, ReadChar, ReadNumber) makes of it exactly
// this: the digits are the whole token, and the byte behind them is left
// for whatever reads next.
//
// The buffer's end needs no test of its own: a stop byte written behind the
// buffer's bytes ends any run of digits there, and it does not end a token,
// so a counter that the end cuts off is never taken for a common one.
#ifndef KORVENAL_SCAN_COUNTER_PARSE_H_
#define KORVENAL_SCAN_COUNTER_PARSE_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "files/number_token.h"
#include "scan/byte_words.h"

// The longest decimal token read here: eight digits stay below 10^8, so no
// range check is needed.
inline constexpr int kPlainCounterDigits = 8;
// The parse reads this many bytes from the mark on, whatever the buffer holds.
inline constexpr size_t kPlainCounterReach = 2 + kPlainCounterDigits + 1;

// Written behind a buffer's bytes before the parse looks at them: no digit,
// no "d", and above 0x20.
inline constexpr char kCounterStop = 'x';

struct PlainCounter {
  bool found;      // the bytes at the mark are a common counter
  uint32_t value;  // its value, 0 to 99999999
  size_t length;   // "@d" and the digits; the byte behind them is not consumed
};

// Reads the counter at `mark`, which lies before the buffer's end, where a
// kCounterStop byte stands. Any other bytes (another token, a token cut off
// by the end, "@" without "d") give found false. Reads kPlainCounterReach
// bytes from `mark`, so those must be readable even beyond the stop byte;
// what stands beyond it does not change the result.
inline PlainCounter ReadPlainCounter(const char* mark) {
  constexpr uint16_t kCounterStart = '@' | 'd' << 8;
  constexpr PlainCounter kNone = {false, 0, 0};
  // Digits become 0 to 9, and no other byte does; no carry or borrow
  // crosses a byte.
  uint64_t values = LoadLittle64(mark + 2) ^ 0x3030303030303030;
  // The high bit of each byte above 9. Adding 0x76 carries out of no byte
  // below the lowest of them; bytes above it may get carries, which do not
  // matter.
  uint64_t non_digits = (values | (values + 0x7676767676767676)) & kHighBits;
  // Eight digits leave no byte to find: rare, and a branch the processor
  // learns, where a bit count of zero would cost a test on every counter.
  unsigned lowest = non_digits != 0 ? static_cast<unsigned>(std::countr_zero(non_digits)) : 71;
  size_t count = lowest / 8;  // lowest is 8 * count + 7
  // A branch for each test: the processor predicts them all, since a mark
  // so rarely fails one, and they cost less than one test made of three.
  if (LoadLittle16(mark) != kCounterStart) [[unlikely]] {
    return kNone;
  }
  if (count == 0) [[unlikely]] {
    return kNone;
  }
  if (IsTokenByte(mark[2 + count])) [[unlikely]] {
    return kNone;
  }
  // Pairs of digits first: the multiplication adds to each byte ten times
  // the byte before it, and its shift moves the last digit's byte to the
  // seventh, so that the pairs stand in the even bytes and missing digits
  // read as leading zeros. Whatever the bytes from the first non-digit on
  // give (their carries run only upwards) ends up in the eighth byte or
  // beyond and is dropped; digit values stay below 10, so no byte of a
  // pair overflows. Then fours, then all eight, the same way.
  constexpr uint64_t kPairs = 1 + (10 << 8);
  uint64_t pairs = count < 8 ? values * (kPairs << (~lowest & 63)) : (values * kPairs) >> 8;
  pairs &= 0x00FF00FF00FF00FF;
  uint64_t fours = ((pairs * (1 + (100 << 16))) >> 16) & 0x0000FFFF0000FFFF;
  uint64_t eights = (fours * (1 + (10000ULL << 32))) >> 32;
  return {true, static_cast<uint32_t>(eights), 2 + count};
}

#endif  // KORVENAL_SCAN_COUNTER_PARSE_H_
