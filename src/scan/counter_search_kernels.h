// SPDX-License-Identifier: MIT
// The kernels behind FindCounterMarks and the step they share. Only the
// search's own files include this header.
#ifndef KORVENAL_SCAN_COUNTER_SEARCH_KERNELS_H_
#define KORVENAL_SCAN_COUNTER_SEARCH_KERNELS_H_

#include <bit>
#include <cstddef>
#include <cstdint>

// The build says which vector kernels it compiles for its processor
// (KORVENAL_X86_SEARCH, KORVENAL_NEON_SEARCH); neither means the portable
// kernel alone.
#ifndef KORVENAL_X86_SEARCH
#define KORVENAL_X86_SEARCH 0
#endif
#ifndef KORVENAL_NEON_SEARCH
#define KORVENAL_NEON_SEARCH 0
#endif

inline constexpr char kMarkAt = '@';
inline constexpr char kMarkCtrlZ = '\x1A';

// The index of the lowest set bit of `bits`, which it clears; 63 when none
// is set. A top bit kept set stands in for "none": the compiler would
// otherwise test for zero after every bit with a branch of its own.
inline uint32_t TakeLowestBit(uint64_t& bits) {
  uint32_t index = static_cast<uint32_t>(std::countr_zero(bits | uint64_t{1} << 63));
  bits &= bits - 1;
  return index;
}

// Appends `base` plus the index of every set bit of `hits`, lowest first, to
// offsets[count], offsets[count + 1], ..., and returns the new count; `found`
// is the number of set bits. Four (and then eight) entries are written
// whether or not there are that many marks: a 64-byte block of text rarely
// holds more than a few, and four fixed stores cost less than a branch per
// mark that the processor cannot predict.
inline size_t AppendMarks(uint64_t hits, unsigned found, size_t base, uint32_t* offsets,
                          size_t count) {
  uint32_t* out = offsets + count;
  const uint32_t first = static_cast<uint32_t>(base);
  for (int i = 0; i < 4; ++i) out[i] = first + TakeLowestBit(hits);
  if (found > 4) {
    for (unsigned i = 4; i < 8; ++i) out[i] = first + TakeLowestBit(hits);
    for (unsigned i = 8; i < found; ++i) out[i] = first + TakeLowestBit(hits);
  }
  return count + found;
}

// Each kernel: the offsets of the marks in buffer[begin, end), as
// FindCounterMarks gives them.
size_t FindMarksPortable(const char* buffer, size_t begin, size_t end, uint32_t* offsets);
#if KORVENAL_X86_SEARCH
// Which of the wider kernels this processor runs, with its system keeping
// their registers across a switch of threads. Asked of the processor once,
// at the first call: a run that searches nothing (--help, an empty list)
// asks nothing.
struct X86SearchExtensions {
  bool avx2_search;    // AVX2, BMI1 and POPCNT
  bool avx512_search;  // AVX-512 F, BW and VBMI2, and POPCNT
};
const X86SearchExtensions& X86Extensions();

size_t FindMarksSse2(const char* buffer, size_t begin, size_t end, uint32_t* offsets);
size_t FindMarksAvx2(const char* buffer, size_t begin, size_t end, uint32_t* offsets);
size_t FindMarksAvx512(const char* buffer, size_t begin, size_t end, uint32_t* offsets);
#endif
#if KORVENAL_NEON_SEARCH
size_t FindMarksNeon(const char* buffer, size_t begin, size_t end, uint32_t* offsets);
#endif

#endif  // KORVENAL_SCAN_COUNTER_SEARCH_KERNELS_H_
