// The one translation of host (errno) errors into the program's failure codes.
#ifndef KORVENAL_FILES_HOST_ERRORS_H_
#define KORVENAL_FILES_HOST_ERRORS_H_

#include <cstdint>

enum class Transfer { kRead, kWrite };

// The failure code for host error `error` met while opening, reading or closing
// (kRead) or creating, writing or closing (kWrite) a file. Always 1..255.
uint16_t FailureFromHostError(int error, Transfer direction);

#endif  // KORVENAL_FILES_HOST_ERRORS_H_
