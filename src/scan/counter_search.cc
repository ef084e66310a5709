// SPDX-License-Identifier: MIT
#include "scan/counter_search.h"

#include "scan/byte_words.h"
#include "scan/counter_search_kernels.h"
#include "scan/counter_search_testing.h"

namespace {

using MarkKernel = size_t (*)(const char*, size_t, size_t, uint32_t*);

// The marks of 64 bytes, one bit per byte, eight bytes to a word.
uint64_t PortableBlockMarks(const char* block) {
  uint64_t hits = 0;
  for (int word = 0; word < 8; ++word) {
    uint64_t bytes = LoadLittle64(block + 8 * word);
    uint64_t marks = BytesEqualTo(bytes, kMarkAt) | BytesEqualTo(bytes, kMarkCtrlZ);
    // Byte k of word w becomes bit 8 * w + k: an "@" at block[10] is byte 2 of word 1, so mask
    // 0x04 shifted by 8 sets bit 10.
    hits |= static_cast<uint64_t>(HighBitsToMask(marks)) << (8 * word);
  }
  return hits;
}

// A kernel left out of the build falls to the portable one. A compiled one is returned without
// asking the processor, so callers must know that it can run.
MarkKernel KernelFunction(SearchKernel kernel) {
  switch (kernel) {
#if KORVENAL_X86_SEARCH
    case SearchKernel::kSse2:
      return FindMarksSse2;
    case SearchKernel::kAvx2:
      return FindMarksAvx2;
    case SearchKernel::kAvx512:
      return FindMarksAvx512;
#endif
#if KORVENAL_NEON_SEARCH
    case SearchKernel::kNeon:
      return FindMarksNeon;
#endif
    default:
      return FindMarksPortable;
  }
}

// kAllSearchKernels lists them slowest first.
SearchKernel FastestKernel() {
  SearchKernel fastest = SearchKernel::kPortable;
  for (SearchKernel kernel : kAllSearchKernels) {
    // The last match wins: with SSE2 and AVX2 but no AVX-512, the result moves from kPortable to
    // kSse2 and ends at kAvx2.
    if (MachineHasKernel(kernel)) fastest = kernel;
  }
  return fastest;
}

// Chosen at the first search, from what the processor reports.
bool kernel_chosen = false;
SearchKernel chosen_kernel = SearchKernel::kPortable;
MarkKernel chosen_function = FindMarksPortable;

// Sets all three together, so that ChosenSearchKernel names the kernel whose function the searches
// call.
void Choose(SearchKernel kernel) {
  chosen_kernel = kernel;
  chosen_function = KernelFunction(kernel);
  kernel_chosen = true;
}

}  // namespace

size_t FindMarksPortable(const char* buffer, size_t begin, size_t end, uint32_t* offsets) {
  size_t count = 0;
  size_t at = begin;
  // Needs begin <= end, as the difference is unsigned. From 0 to 200, three blocks reach 192 and
  // the byte loop takes the last 8.
  for (; end - at >= 64; at += 64) {
    uint64_t hits = PortableBlockMarks(buffer + at);
    count = AppendMarks(hits, PortableBitCount(hits), at, offsets, count);
  }
  for (; at < end; ++at) {
    // Stored for every byte, but kept only when the count moves on; otherwise the next store
    // overwrites it. For "a@b" from 0, offsets[0] ends as 1, the count is 1, and a stray 2 stays
    // in offsets[1], which the slack allows for.
    offsets[count] = static_cast<uint32_t>(at);
    count += buffer[at] == kMarkAt || buffer[at] == kMarkCtrlZ;
  }
  return count;
}

size_t FindCounterMarks(const char* buffer, size_t begin, size_t end, uint32_t* offsets) {
  if (!kernel_chosen) Choose(FastestKernel());
  return chosen_function(buffer, begin, end, offsets);
}

size_t FindCounterMarksWith(SearchKernel kernel, const char* buffer, size_t begin, size_t end,
                            uint32_t* offsets) {
  // Leaves the chosen kernel as it is, so one call can try another without changing later
  // searches.
  return KernelFunction(kernel)(buffer, begin, end, offsets);
}

bool MachineHasKernel(SearchKernel kernel) {
  switch (kernel) {
    case SearchKernel::kPortable:
      return true;
#if KORVENAL_X86_SEARCH
    case SearchKernel::kSse2:
      return true;  // part of every x86-64 processor
    case SearchKernel::kAvx2:
      return X86Extensions().avx2_search;
    case SearchKernel::kAvx512:
      return X86Extensions().avx512_search;
#endif
#if KORVENAL_NEON_SEARCH
    case SearchKernel::kNeon:
      return true;  // part of every aarch64 processor, and assumed by the build on 32-bit ARM
#endif
    default:
      return false;
  }
}

SearchKernel ChosenSearchKernel() {
  if (!kernel_chosen) Choose(FastestKernel());
  return chosen_kernel;
}

void ResetCounterSearch() {
  // Clearing this flag is what makes the next search or query choose again.
  kernel_chosen = false;
  chosen_kernel = SearchKernel::kPortable;
  chosen_function = FindMarksPortable;
}

bool UseSearchKernel(SearchKernel kernel) {
  // A refused kernel leaves the earlier choice in force.
  if (!MachineHasKernel(kernel)) return false;
  Choose(kernel);
  return true;
}

const char* SearchKernelName(SearchKernel kernel) {
  switch (kernel) {
    case SearchKernel::kPortable:
      return "portable";
    case SearchKernel::kNeon:
      return "neon";
    case SearchKernel::kSse2:
      return "sse2";
    case SearchKernel::kAvx2:
      return "avx2";
    case SearchKernel::kAvx512:
      return "avx512";
  }
  // Reached only by a value that is no enumerator.
  return "?";
}
