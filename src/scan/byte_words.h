// SPDX-License-Identifier: MIT
// Eight bytes at a time in a 64-bit word: the loads and bit tricks that the
// counter search and the counter parse share, written for any processor.
#ifndef KORVENAL_SCAN_BYTE_WORDS_H_
#define KORVENAL_SCAN_BYTE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>

// The eight bytes at `bytes`, the first in the lowest bits, on hosts of
// either byte order.
inline uint64_t LoadLittle64(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

inline uint16_t LoadLittle16(const char* bytes) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) |
                               static_cast<unsigned char>(bytes[1]) << 8);
}

inline constexpr uint64_t kEveryByte = 0x0101010101010101;
inline constexpr uint64_t kHighBits = 0x8080808080808080;
inline constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7F;

// 0x80 in each byte of `word` that equals `byte`, 0 in the others. Exact:
// no carry from one byte reaches another.
inline uint64_t BytesEqualTo(uint64_t word, unsigned char byte) {
  uint64_t zeroed = word ^ (kEveryByte * byte);
  return ~(((zeroed & kLowBits) + kLowBits) | zeroed | kLowBits);
}

// One bit per byte from the high bits of `high_bits`: bit k for byte k.
inline unsigned HighBitsToMask(uint64_t high_bits) {
  return static_cast<unsigned>(((high_bits >> 7) * 0x0102040810204080) >> 56);
}

// The number of set bits, without the library routine that a baseline
// x86-64 build would call for std::popcount.
inline unsigned PortableBitCount(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<unsigned>((bits * kEveryByte) >> 56);
}

#endif  // KORVENAL_SCAN_BYTE_WORDS_H_
