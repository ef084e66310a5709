// SPDX-License-Identifier: MIT
// The length of a row's bar, which the ANSI screen draws and every view of
// the ranking shows: one rule for all of them, below both.
#ifndef KORVENAL_REPORT_BAR_LENGTH_H_
#define KORVENAL_REPORT_BAR_LENGTH_H_

#include <cstdint>

inline constexpr int kBarCells = 20;

// Filled cells of a row's bar: 20 * downloads / total, rounded to nearest
// with ties to even. `total` is at least `downloads`, at least 1 and at most
// ten counts' worth (655350).
//
// In whole numbers, exactly: the quotient and remainder of 20 * downloads
// (at most 1310700, so 2 * remainder cannot overflow either) say on which
// side of the half the real quotient lies. This gives what rounding the
// binary floating-point quotient d / t * 20 to even gives, for every pair
// of counts: an exhaustive test holds it to the exact rule on every pair,
// and the unit tests hold it to the floating-point evaluation on both sides
// of every step. It spares the program the floating-point rounding function and
// with it a library to load at every start.
constexpr int BarLength(uint16_t downloads, int32_t total) {
  const uint32_t scaled = uint32_t{downloads} * kBarCells;
  const uint32_t divisor = static_cast<uint32_t>(total);
  const uint32_t cells = scaled / divisor;
  const uint32_t twice_rest = 2 * (scaled % divisor);
  const bool up = twice_rest > divisor || (twice_rest == divisor && cells % 2 == 1);
  return static_cast<int>(cells + up);
}

#endif  // KORVENAL_REPORT_BAR_LENGTH_H_
