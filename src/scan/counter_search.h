// SPDX-License-Identifier: MIT
// The search that the counter scan runs over each read buffer: one pass that
// notes where every "@" and every Ctrl-Z stands, so that the scan can go from
// mark to mark instead of looking at every byte. The pass is done by a
// kernel chosen for the processor at run time; all kernels give the same
// marks as a plain byte loop.
#ifndef KORVENAL_SCAN_COUNTER_SEARCH_H_
#define KORVENAL_SCAN_COUNTER_SEARCH_H_

#include <cstddef>
#include <cstdint>

// The buffer is searched a stretch of this many bytes at a time, so that the
// scan reads each stretch again while it is still in the processor's cache.
inline constexpr size_t kMarkStretch = 4096;
// A kernel may write this many entries behind the last mark it found.
inline constexpr size_t kMarkSlack = 16;

// The marks of one stretch of a read buffer, as offsets from the buffer's
// start, and how far the scan has used them. They hold for the one fill of
// the buffer that they were found in.
struct CounterMarks {
  uint64_t fill = 0;        // the file's fill that was searched (TextFile::fills)
  size_t searched_end = 0;  // the stretch searched ends here; 0 when none was
  size_t count = 0;         // marks found in it
  size_t next = 0;          // the first mark the scan has not passed yet
  uint32_t offsets[kMarkStretch + kMarkSlack] = {};
};

inline void ForgetMarks(CounterMarks& marks) {
  marks.fill = 0;
  marks.searched_end = marks.count = marks.next = 0;
}

enum class SearchKernel : uint8_t { kPortable, kNeon, kSse2, kAvx2, kAvx512 };
// Slowest first among those of one processor family.
inline constexpr SearchKernel kAllSearchKernels[] = {SearchKernel::kPortable, SearchKernel::kNeon,
                                                     SearchKernel::kSse2, SearchKernel::kAvx2,
                                                     SearchKernel::kAvx512};

// Writes the offset from `buffer` of every "@" and Ctrl-Z byte in
// buffer[begin, end) to `offsets`, in ascending order, and returns how many
// there are. `offsets` needs room for end - begin + kMarkSlack entries.
// Reads no byte outside [begin, end).
size_t FindCounterMarks(const char* buffer, size_t begin, size_t end, uint32_t* offsets);

// Whether this processor (and this build) can run `kernel`. The portable
// kernel runs everywhere.
bool MachineHasKernel(SearchKernel kernel);

// The kernel FindCounterMarks uses: the fastest the machine has, chosen at
// the first search (a test may choose another: counter_search_testing.h).
SearchKernel ChosenSearchKernel();

// No kernel chosen yet, as at the start: the next search chooses the fastest.
void ResetCounterSearch();

// "portable", "neon", "sse2", "avx2" or "avx512".
const char* SearchKernelName(SearchKernel kernel);

#endif  // KORVENAL_SCAN_COUNTER_SEARCH_H_
