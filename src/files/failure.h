// The program's single pending failure and its two guards. A failing file
// operation leaves its code in PendingFailure, which makes every later read and
// write idle until TakeFailure takes it; StopOnFailure turns it into the
// failure stop.
#ifndef KORVENAL_FILES_FAILURE_H_
#define KORVENAL_FILES_FAILURE_H_

#include <cstdint>
#include <string_view>

// Failure codes the program raises itself; the host's errors are translated
// by FailureFromHostError.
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

// 0 when no failure is pending.
extern uint16_t PendingFailure;

// Raises `code` unless a failure is already pending: the first failure of a
// run of idle operations is the one reported.
void RaiseFailure(uint16_t code);

// Returns the pending code and clears it.
uint16_t TakeFailure();

// With a failure pending, writes "Runtime error NNN at <location>." and CR LF
// to the standard output and ends the process with the code as exit status,
// flushing and closing nothing. Otherwise does nothing. `location` names the
// phase and the strict operation, such as "WriteAnsiReport/write".
void StopOnFailure(std::string_view location);

#endif  // KORVENAL_FILES_FAILURE_H_
