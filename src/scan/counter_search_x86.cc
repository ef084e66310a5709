// The x86-64 kernels, on Linux and Windows alike. The program is built for
// the baseline x86-64 processor; each kernel carries its own target, and
// FindCounterMarks runs one only after the processor has said it has the
// instructions.
#include "scan/counter_search_kernels.h"

#include <immintrin.h>

#include "scan/byte_words.h"

size_t FindMarksSse2(const char* buffer, size_t begin, size_t end, uint32_t* offsets) {
  const __m128i at_signs = _mm_set1_epi8(kMarkAt);
  const __m128i ctrl_zs = _mm_set1_epi8(kMarkCtrlZ);
  size_t count = 0;
  size_t at = begin;
  for (; end - at >= 64; at += 64) {
    uint64_t hits = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at + 16 * part));
      __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, at_signs), _mm_cmpeq_epi8(bytes, ctrl_zs));
      hits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(marks))) << (16 * part);
    }
    // The baseline has no bit-count instruction.
    count = AppendMarks(hits, PortableBitCount(hits), at, offsets, count);
  }
  return count + FindMarksPortable(buffer, at, end, offsets + count);
}

__attribute__((target("avx2,bmi,popcnt"))) size_t FindMarksAvx2(const char* buffer, size_t begin,
                                                                size_t end, uint32_t* offsets) {
  const __m256i at_signs = _mm256_set1_epi8(kMarkAt);
  const __m256i ctrl_zs = _mm256_set1_epi8(kMarkCtrlZ);
  size_t count = 0;
  size_t at = begin;
  for (; end - at >= 64; at += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at + 32));
    uint32_t low_hits = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, at_signs), _mm256_cmpeq_epi8(low, ctrl_zs))));
    uint32_t high_hits = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(high, at_signs), _mm256_cmpeq_epi8(high, ctrl_zs))));
    uint64_t hits = low_hits | static_cast<uint64_t>(high_hits) << 32;
    count =
        AppendMarks(hits, static_cast<unsigned>(__builtin_popcountll(hits)), at, offsets, count);
  }
  return count + FindMarksPortable(buffer, at, end, offsets + count);
}

// The byte indexes of a 64-byte block, for the compress below.
alignas(64) constexpr uint8_t kBlockIndexes[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// The first sixteen byte indexes of `packed`, widened to 32 bits. (The
// zero-masked forms say the same as the plain ones; GCC's headers build the
// plain ones on an undefined value that -Wall then warns about.)
__attribute__((target("avx512f"))) inline __m512i WidenFirstSixteen(__m512i packed) {
  return _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, packed, 0));
}

// One compress instruction packs the byte indexes of a block's marks side by
// side; the first sixteen are widened to offsets and stored at once. A block
// of text rarely holds more, so the rest costs a branch that is rarely taken.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) size_t FindMarksAvx512(
    const char* buffer, size_t begin, size_t end, uint32_t* offsets) {
  const __m512i at_signs = _mm512_set1_epi8(kMarkAt);
  const __m512i ctrl_zs = _mm512_set1_epi8(kMarkCtrlZ);
  const __m512i indexes = _mm512_load_si512(kBlockIndexes);
  size_t count = 0;
  size_t at = begin;
  for (; end - at >= 64; at += 64) {
    __m512i bytes = _mm512_loadu_si512(buffer + at);
    __mmask64 hits =
        _mm512_cmpeq_epi8_mask(bytes, at_signs) | _mm512_cmpeq_epi8_mask(bytes, ctrl_zs);
    __m512i packed = _mm512_maskz_compress_epi8(hits, indexes);
    const __m512i base = _mm512_set1_epi32(static_cast<int>(at));
    _mm512_storeu_si512(offsets + count, _mm512_add_epi32(WidenFirstSixteen(packed), base));
    unsigned found = static_cast<unsigned>(__builtin_popcountll(hits));
    if (__builtin_expect(found > 16, 0)) {
      for (unsigned done = 16; done < found; done += 16) {
        packed = _mm512_maskz_alignr_epi32(0xFFFF, packed, packed, 4);  // the next sixteen
        _mm512_storeu_si512(offsets + count + done,
                            _mm512_add_epi32(WidenFirstSixteen(packed), base));
      }
    }
    count += found;
  }
  return count + FindMarksPortable(buffer, at, end, offsets + count);
}
