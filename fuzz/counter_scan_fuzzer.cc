// SPDX-License-Identifier: MIT
// ScanCounterFile over any DESCRIPT.ION: the scan ends, its Downloads are the
// independent model's sum of the valid counters in the same bytes, it touches
// no other row, and it leaves no failure pending and no file open.
//
// When the first byte is odd the content is placed behind filler so that the
// end of the first read buffer falls inside it: a counter, a token or a
// Ctrl-Z then straddles two fetches from the host.
//
// Every input runs with each counter-search kernel the machine has, once
// with whole read buffers and, unless it stands behind the filler, once with
// short reads whose size the second byte picks (1 to 64 bytes), so that
// buffer ends fall everywhere. Each kernel's marks of the whole content,
// from a start that the third byte picks (every place within a block), are
// also held against a byte loop's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collect/dir_table.h"
#include "collect/scan_counter_file.h"
#include "files/failure.h"
#include "files/text_file.h"
#include "files/text_file_testing.h"
#include "fuzz_support.h"
#include "reference.h"
#include "scan/counter_search.h"
#include "scan/counter_search_testing.h"
#include "support/program_state.h"

namespace {

constexpr uint16_t kUntouched = 0xBEEF;

std::string FileContent(std::string_view input) {
  if (input.empty() || (static_cast<unsigned char>(input[0]) & 1) == 0) return std::string(input);
  size_t inside = (static_cast<unsigned char>(input[0]) >> 1) % (input.size() + 1);
  // Filler without "@" and Ctrl-Z, so it counts nothing and ends nothing.
  return std::string(kReadBufferSize - inside, '.') + std::string(input);
}

// One scan of DESCRIPT.ION with `kernel`, which the machine has, and reads of
// `read_size`, checked against the model's sum.
void CheckScan(uint16_t expected, SearchKernel kernel, size_t read_size) {
  // Measured per scan: libFuzzer itself may open descriptors between inputs.
  int free_descriptor = LowestFreeDescriptor();
  ResetProgramState();
  UseSearchKernel(kernel);
  LimitReadSizeForTesting(read_size);
  DirCount = 2;
  Row(1) = DirEntry{0, "DOCS"};
  Row(2) = DirEntry{kUntouched, "OTHER"};
  ScanCounterFile("DESCRIPT.ION", 1);

  FUZZ_CHECK(Row(1).Downloads == expected);
  FUZZ_CHECK(Row(1).Name.view() == "DOCS");
  FUZZ_CHECK(Row(2).Downloads == kUntouched && Row(2).Name.view() == "OTHER");
  FUZZ_CHECK(DirCount == 2);
  FUZZ_CHECK(PendingFailure == 0);
  FUZZ_CHECK(CounterFile.mode == FileMode::kClosed);
  FUZZ_CHECK(LowestFreeDescriptor() == free_descriptor);
}

// The marks of content[begin, end) from `kernel`, in a buffer that ends with
// the content so that a read beyond it shows under the sanitizers, against
// those of a byte loop.
void CheckMarks(SearchKernel kernel, const std::string& content, size_t begin) {
  std::vector<char> buffer(content.begin(), content.end());
  std::vector<uint32_t> offsets(content.size() - begin + kMarkSlack);
  size_t count = FindCounterMarksWith(kernel, buffer.data(), begin, buffer.size(), offsets.data());
  size_t expected = 0;
  for (size_t at = begin; at < content.size(); ++at) {
    if (content[at] != '@' && content[at] != '\x1A') continue;
    FUZZ_CHECK(expected < count && offsets[expected] == at);
    ++expected;
  }
  FUZZ_CHECK(count == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string content = FileContent({reinterpret_cast<const char*>(data), size});
  WriteWholeFile("DESCRIPT.ION", content);
  const uint16_t expected = reference::CounterSum(content);
  const size_t short_read = size > 1 ? 1 + data[1] % 64 : 1;
  // Short reads of the filler would cost a host call per byte or so.
  const size_t read_sizes[] = {kReadBufferSize,
                               content.size() == size ? short_read : kReadBufferSize};
  const size_t mark_begin = size > 2 ? std::min<size_t>(data[2] % 64, content.size()) : 0;
  for (SearchKernel kernel : kAllSearchKernels) {
    if (!MachineHasKernel(kernel)) continue;
    CheckMarks(kernel, content, mark_begin);
    for (size_t read_size : read_sizes) CheckScan(expected, kernel, read_size);
  }
  return 0;
}
