// SPDX-License-Identifier: MIT
// What tests need of the text files and the program does not: reads shorter
// than a buffer, so that buffer ends fall anywhere in a file. Only tests
// include this header.
#ifndef KORVENAL_FILES_TEXT_FILE_TESTING_H_
#define KORVENAL_FILES_TEXT_FILE_TESTING_H_

#include <cstddef>

// Reads fetch at most `size` bytes from the host (and never more than the
// buffer holds) until ResetFileLayer; 0 restores whole buffers.
void LimitReadSizeForTesting(size_t size);

#endif  // KORVENAL_FILES_TEXT_FILE_TESTING_H_
