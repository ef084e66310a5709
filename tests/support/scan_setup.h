// Runs a scope of a test with one counter-search kernel and one read size,
// and puts back the machine's kernel and the whole read buffer afterwards.
#ifndef KORVENAL_TESTS_SUPPORT_SCAN_SETUP_H_
#define KORVENAL_TESTS_SUPPORT_SCAN_SETUP_H_

#include <cstddef>
#include <string>
#include <vector>

#include "files/text_file.h"
#include "scan/counter_search.h"

class ScopedScanSetup {
 public:
  // `kernel` must be one the machine has (see MachineKernels).
  ScopedScanSetup(SearchKernel kernel, size_t read_size)
      : previous_(ChosenSearchKernel()), usable_(UseSearchKernel(kernel)) {
    LimitReadSizeForTesting(read_size);
  }
  ~ScopedScanSetup() {
    UseSearchKernel(previous_);
    LimitReadSizeForTesting(0);
  }
  ScopedScanSetup(const ScopedScanSetup&) = delete;
  ScopedScanSetup& operator=(const ScopedScanSetup&) = delete;

  bool usable() const { return usable_; }

 private:
  SearchKernel previous_;
  bool usable_;
};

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
