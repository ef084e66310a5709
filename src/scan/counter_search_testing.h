// SPDX-License-Identifier: MIT
// What tests need of the counter search and the program does not: a kernel
// of their choice, for FindCounterMarks or for one call. Only tests include
// this header.
#ifndef KORVENAL_SCAN_COUNTER_SEARCH_TESTING_H_
#define KORVENAL_SCAN_COUNTER_SEARCH_TESTING_H_

#include <cstddef>
#include <cstdint>

#include "scan/counter_search.h"

// Makes FindCounterMarks use `kernel`, when the machine has it, until
// ResetCounterSearch. Returns whether it does.
bool UseSearchKernel(SearchKernel kernel);

// FindCounterMarks with one given kernel, which the machine must have.
size_t FindCounterMarksWith(SearchKernel kernel, const char* buffer, size_t begin, size_t end,
                            uint32_t* offsets);

#endif  // KORVENAL_SCAN_COUNTER_SEARCH_TESTING_H_
