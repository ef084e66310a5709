// SPDX-License-Identifier: MIT
// The program's failure codes, the numbers a failure stop shows and ends
// with. The host's errors are translated into them at the host seam.
#ifndef KORVENAL_HOST_FAILURE_CODES_H_
#define KORVENAL_HOST_FAILURE_CODES_H_

#include <cstdint>

enum FailureCode : uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskFull = 101,
  kFileNotBound = 102,
  kFileNotOpen = 103,
  kNotOpenForReading = 104,
  kNotOpenForWriting = 105,
  kInvalidNumber = 106,
  kWriteFault = 160,
  kReadFault = 161,
  kGeneralFailure = 162,
};

// Which way a file is used, for the error table: the same host error can be a
// read fault or a write fault.
enum class Transfer { kRead, kWrite };

#endif  // KORVENAL_HOST_FAILURE_CODES_H_
