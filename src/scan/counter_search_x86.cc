// SPDX-License-Identifier: MIT
// The x86-64 kernels, on Linux and Windows alike. The program is built for
// the baseline x86-64 processor; each kernel carries its own target, and
// FindCounterMarks runs one only after the processor has said it has the
// instructions.
#include "scan/counter_search_kernels.h"

#include <cpuid.h>
#include <immintrin.h>

#include "scan/byte_words.h"

namespace {

// Bits of CPUID leaf 1 (ECX) and leaf 7 (EBX, ECX), and of XCR0.
constexpr unsigned kLeaf1Popcnt = 1u << 23;
constexpr unsigned kLeaf1OsSavesState = 1u << 27;  // OSXSAVE: XGETBV may be used
constexpr unsigned kLeaf1Avx = 1u << 28;
constexpr unsigned kLeaf7Bmi1 = 1u << 3;
constexpr unsigned kLeaf7Avx2 = 1u << 5;
constexpr unsigned kLeaf7Avx512F = 1u << 16;
constexpr unsigned kLeaf7Avx512Bw = 1u << 30;
constexpr unsigned kLeaf7EcxAvx512Vbmi2 = 1u << 6;
constexpr uint64_t kSavesYmm = 0x6;   // SSE and AVX state
constexpr uint64_t kSavesZmm = 0xE6;  // those, the mask registers and both halves of ZMM

bool HasAll(unsigned bits, unsigned wanted) { return (bits & wanted) == wanted; }

// The state components the system saves on a switch of threads (XCR0).
// Written out, since the intrinsic would need a target of its own.
uint64_t SavedStateComponents() {
  uint32_t low = 0;
  uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low | static_cast<uint64_t>(high) << 32;
}

// Asks the processor directly rather than through the compiler's runtime,
// whose feature table is filled by a constructor that runs at every start,
// probe or not: a dozen CPUID instructions, each a trap to the hypervisor
// on a virtual machine.
X86SearchExtensions AskProcessor() {
  X86SearchExtensions found = {false, false};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return found;
  __cpuid_count(1, 0, eax, ebx, ecx, edx);
  if (!HasAll(ecx, kLeaf1OsSavesState | kLeaf1Avx | kLeaf1Popcnt)) return found;
  const uint64_t saved = SavedStateComponents();
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  found.avx2_search = (saved & kSavesYmm) == kSavesYmm && HasAll(ebx, kLeaf7Avx2 | kLeaf7Bmi1);
  found.avx512_search = (saved & kSavesZmm) == kSavesZmm &&
                        HasAll(ebx, kLeaf7Avx512F | kLeaf7Avx512Bw) &&
                        HasAll(ecx, kLeaf7EcxAvx512Vbmi2);
  return found;
}

}  // namespace

const X86SearchExtensions& X86Extensions() {
  static const X86SearchExtensions extensions = AskProcessor();
  return extensions;
}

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
