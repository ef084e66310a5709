// SPDX-License-Identifier: MIT
// The directories a check has seen, so that a line that names one again is
// told however long the list is: a table that grows in memory the host gives
// as the list goes on, and says where it stopped when the host has no more.
#ifndef KORVENAL_CHECK_CHECK_DUPLICATES_H_
#define KORVENAL_CHECK_CHECK_DUPLICATES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// The line that named the directory `key` before, or 0 when none did; then
// `line` (from 1, rising) is kept as the one that names it. A key is told by
// a 64-bit hash of it. When the table cannot grow, `key` is not kept, and
// later lines are compared with the directories kept so far only.
uint32_t EarlierLineNaming(std::string_view key, uint32_t line);

// The first line whose directory could not be kept, or 0 when every line's
// was: from this line on, a directory named twice may have gone untold.
uint32_t FirstLineNotKept();

// Forgets every directory, gives back the memory and lifts a test's limit
// (check_duplicates_testing.h).
void ResetCheckDuplicates();

#endif  // KORVENAL_CHECK_CHECK_DUPLICATES_H_
