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
  uint64_t digits = LoadLittle64(mark + 2);
  uint64_t values = digits - 0x3030303030303030;
  // The lowest byte that is not a digit gets its high bit set: it is 0x80 or
  // above, or subtracting 0x30 borrows, or adding 0x46 carries into the high
  // bit. Bytes above it may get carries and borrows; they do not matter.
  uint64_t non_digits = (digits | values | (digits + 0x4646464646464646)) & kHighBits;
  // 8 * digits + 7, or 64 when all eight are.
  unsigned lowest = static_cast<unsigned>(std::countr_zero(non_digits));
  size_t count = lowest / 8;
  unsigned char behind = static_cast<unsigned char>(mark[2 + count]);
  // One test for the caller to branch on, not three.
  bool found = (LoadLittle16(mark) == kCounterStart) & (count > 0) & (behind <= 0x20);
  // The digits' values, the first digit moved to the top byte of the eight
  // (a shift of 64 - 8 * count) so that missing digits read as leading
  // zeros; then pairs, fours and eights are combined with three
  // multiplications.
  values <<= (71 - lowest) & 56;
  values = values * 10 + (values >> 8);
  values = (((values & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((values >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
  return {found, static_cast<uint32_t>(values), 2 + count};
}

#endif  // KORVENAL_SCAN_COUNTER_PARSE_H_
