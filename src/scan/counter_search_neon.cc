// SPDX-License-Identifier: MIT
// The NEON kernel: aarch64's, where NEON is part of every processor, and a
// 32-bit ARM build's that may assume NEON. Either way the kernel needs no
// target of its own and no question to the processor.
#include <arm_neon.h>

#include "scan/counter_search_kernels.h"

namespace {

// One bit per byte of a comparison's 16 all-ones-or-zero lanes, each lane
// keeping the bit of its place in its half.
const uint8x16_t kLaneBits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

uint8x16_t MarksOf(const char* bytes, uint8x16_t at_signs, uint8x16_t ctrl_zs) {
  uint8x16_t loaded = vld1q_u8(reinterpret_cast<const uint8_t*>(bytes));
  return vorrq_u8(vceqq_u8(loaded, at_signs), vceqq_u8(loaded, ctrl_zs));
}

// The sums of neighbouring lanes, `low`'s in the lower half and `high`'s in
// the upper. 32-bit ARM adds pairs within 64-bit registers only.
uint8x16_t PairwiseSums(uint8x16_t low, uint8x16_t high) {
#if defined(__aarch64__)
  return vpaddq_u8(low, high);
#else
  return vcombine_u8(vpadd_u8(vget_low_u8(low), vget_high_u8(low)),
                     vpadd_u8(vget_low_u8(high), vget_high_u8(high)));
#endif
}

// The marks of 64 bytes, bit i for byte i. NEON has no byte mask
// instruction: three rounds of pairwise adds fold each lane's bit into the
// byte of its eight neighbours.
uint64_t BlockMarks(const char* block, uint8x16_t at_signs, uint8x16_t ctrl_zs) {
  uint8x16_t first = vandq_u8(MarksOf(block, at_signs, ctrl_zs), kLaneBits);
  uint8x16_t second = vandq_u8(MarksOf(block + 16, at_signs, ctrl_zs), kLaneBits);
  uint8x16_t third = vandq_u8(MarksOf(block + 32, at_signs, ctrl_zs), kLaneBits);
  uint8x16_t fourth = vandq_u8(MarksOf(block + 48, at_signs, ctrl_zs), kLaneBits);
  uint8x16_t folded = PairwiseSums(PairwiseSums(first, second), PairwiseSums(third, fourth));
  folded = PairwiseSums(folded, folded);
  return vgetq_lane_u64(vreinterpretq_u64_u8(folded), 0);
}

}  // namespace

size_t FindMarksNeon(const char* buffer, size_t begin, size_t end, uint32_t* offsets) {
  const uint8x16_t at_signs = vdupq_n_u8(static_cast<uint8_t>(kMarkAt));
  const uint8x16_t ctrl_zs = vdupq_n_u8(static_cast<uint8_t>(kMarkCtrlZ));
  size_t count = 0;
  size_t at = begin;
  for (; end - at >= 64; at += 64) {
    uint64_t hits = BlockMarks(buffer + at, at_signs, ctrl_zs);
    count = AppendMarks(hits, static_cast<unsigned>(__builtin_popcountll(hits)), at, offsets,
                        count);
  }
  return count + FindMarksPortable(buffer, at, end, offsets + count);
}
