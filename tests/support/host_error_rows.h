// SPDX-License-Identifier: MIT
// For the unit tests of each host's error table: a table of names that the
// host's own files turn into a failure, each with the code it must become.
#ifndef KORVENAL_TESTS_SUPPORT_HOST_ERROR_ROWS_H_
#define KORVENAL_TESTS_SUPPORT_HOST_ERROR_ROWS_H_

#include <cstdint>
#include <span>
#include <string>

#include "files/text_file.h"

// Which file operation is expected to fail.
enum class Provoke { kOpenRead, kOpenWrite, kFirstRead, kFirstWrite };

struct HostErrorRow {
  const char* label;
  std::string name;
  Provoke provoke;
  uint16_t expected;
};

// Binds `file` to each row's name and provokes its failure: a failing open
// must leave the file closed; a first read or write must fail after an open
// that did not, and the close behind it must not fail again.
void ExpectHostErrorCodes(InputFile& file, std::span<const HostErrorRow> rows);

#endif  // KORVENAL_TESTS_SUPPORT_HOST_ERROR_ROWS_H_
