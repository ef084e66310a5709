// SPDX-License-Identifier: MIT
// What tests need of the table of directories a check has seen and the
// program does not: a table that runs out early. Only tests include this
// header.
#ifndef KORVENAL_CHECK_CHECK_DUPLICATES_TESTING_H_
#define KORVENAL_CHECK_CHECK_DUPLICATES_TESTING_H_

#include <cstddef>

// Lets the table grow to no more than `slots` slots (the fixed ones
// included) until ResetCheckDuplicates, so that a test can see it run out;
// 0 lifts the limit.
void LimitDuplicateSlotsForTesting(size_t slots);

#endif  // KORVENAL_CHECK_CHECK_DUPLICATES_TESTING_H_
