// SPDX-License-Identifier: MIT
// The counter scan's setups that tests run it under: each search kernel the
// machine has, and reads shorter than a buffer.
#ifndef KORVENAL_TESTS_SUPPORT_SCAN_SETUP_H_
#define KORVENAL_TESTS_SUPPORT_SCAN_SETUP_H_

#include <cstddef>
#include <string>
#include <vector>

#include "files/text_file_testing.h"
#include "scan/counter_search.h"
#include "scan/counter_search_testing.h"

// Until the next ResetProgramState, the scan searches with `kernel` and
// reads fetch at most `read_size` bytes. Returns whether the machine has
// the kernel (see MachineKernels); without it the search keeps its choice.
inline bool UseScanSetup(SearchKernel kernel, size_t read_size) {
  LimitReadSizeForTesting(read_size);
  return UseSearchKernel(kernel);
}

// Every kernel this machine can run, the portable one first.
inline std::vector<SearchKernel> MachineKernels() {
  std::vector<SearchKernel> kernels;
  for (SearchKernel kernel : kAllSearchKernels) {
    if (MachineHasKernel(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

// "avx2 kernel, 7-byte reads": for failure messages.
inline std::string SetupLabel(SearchKernel kernel, size_t read_size) {
  return std::string(SearchKernelName(kernel)) + " kernel, " + std::to_string(read_size) +
         "-byte reads";
}

#endif  // KORVENAL_TESTS_SUPPORT_SCAN_SETUP_H_
